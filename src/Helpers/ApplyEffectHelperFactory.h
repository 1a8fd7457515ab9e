#pragma once

#include "Helpers/IApplyEffectHelper.h"

#include <string>

namespace Dravik::Lumetra::Helpers {

class ApplyEffectHelperFactory
{
public:
    /// Asks for an `AlphaHelper` in place of an effect's helper.
    static constexpr char ALPHA_HELPER[] = "applyEffectAlphaHelper";

    /// The pointer itself is referred to, so that a replaced history is followed. It must outlive all helpers.
    explicit ApplyEffectHelperFactory(const Ptr<ILumetraUndo>& history) : m_history(history) {}
    explicit ApplyEffectHelperFactory(Ptr<ILumetraUndo>&&) = delete;

    /// A new helper for one application of the effect. Effects without special needs get a general one.
    Ptr<IApplyEffectHelper> CreateApplyEffectHelper(const std::string& classId) const;

private:
    const Ptr<ILumetraUndo>& m_history;
};

} // namespace Dravik::Lumetra::Helpers
