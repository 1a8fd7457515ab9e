#pragma once

#include "CoreUtil/StorageError.h"
#include "Undo/FrameStorage.h"

#include <map>

namespace Dravik::Lumetra {

/// A saved history may come from anybody's project file. Whatever it is relied on for is required with this.
inline void RequireStored(bool sound, const char* what)
{
    if (!sound)
        ThrowStorageFailed(std::string("The saved history is damaged: bad ") + what);
}

/// Checks the frame indices of a history that has just been loaded.
class FrameClaims
{
public:
    explicit FrameClaims(const FrameStorage& frames) : m_frames(frames) {}

    /// Pixels that are only ever read. They must be there.
    void ClaimPicture(std::uint32_t index)
    {
        Claim(index, Use::Picture);
        RequireStored(m_frames.HasFrame(index), "picture");
    }

    /// A slot that a mask history writes to. Shared, it would let a mask step overwrite something else.
    void ClaimMask(std::uint32_t index) { Claim(index, Use::Mask); }

private:
    enum class Use
    {
        Picture,
        Mask,
    };

    void Claim(std::uint32_t index, Use use)
    {
        const auto [claim, isFirst] = m_claims.emplace(index, use);
        const bool mayShare = use == Use::Picture && claim->second == Use::Picture;
        RequireStored(index < m_frames.GetCount() && (isFirst || mayShare), "frame index");
    }

    const FrameStorage& m_frames;
    std::map<std::uint32_t, Use> m_claims;
};

} // namespace Dravik::Lumetra
