#pragma once

#include "Undo/FrameStorage.h"

#include <map>

namespace Dravik::Lumetra {

/// A saved history may come from anybody's project file. Throws `LumetraError::StorageFailed`, naming `what` is wrong
/// with it, unless it is `sound`.
void RequireStored(bool sound, const char* what);

/// Checks the frame indices of a history that has just been loaded.
class FrameClaims
{
public:
    explicit FrameClaims(const FrameStorage& frames) : m_frames(frames) {}

    /// Pixels that are only ever read. They must be there.
    void ClaimPicture(std::uint32_t index);

    /// A slot that a mask history writes to. Shared, it would let a mask step overwrite something else.
    void ClaimMask(std::uint32_t index) { Claim(index, Use::Mask); }

private:
    enum class Use
    {
        Picture,
        Mask,
    };

    void Claim(std::uint32_t index, Use use);

    const FrameStorage& m_frames;
    std::map<std::uint32_t, Use> m_claims;
};

} // namespace Dravik::Lumetra
