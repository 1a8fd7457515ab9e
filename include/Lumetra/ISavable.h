#pragma once

#include <Lumetra/Export.h>

namespace Dravik::Lumetra {

/// Tells whether the present state has been saved. The flag belongs to the state: undoing to a saved state is saved.
class LUMETRA_API ISavable
{
public:
    virtual ~ISavable() = default;

    virtual bool IsSaved() const = 0;
    virtual void SetSaved(bool saved) = 0;
};

} // namespace Dravik::Lumetra
