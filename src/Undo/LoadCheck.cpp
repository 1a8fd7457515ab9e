/*
 * Rejects a loaded history when a claimed frame index is out of range, lacks its picture or
 * clashes with an earlier claim.
 */
#include "Undo/LoadCheck.h"

#include "CoreUtil/StorageError.h"

namespace Dravik::Lumetra {

void RequireStored(bool sound, const char* what)
{
    if (!sound)
        ThrowStorageFailed("The saved history is damaged: bad " + std::string(what));
}

void FrameClaims::ClaimPicture(std::uint32_t index)
{
    // Goes first, since `HasFrame` would throw `std::out_of_range` for an index past the end.
    Claim(index, Use::Picture);
    RequireStored(m_frames.HasFrame(index), "picture");
}

void FrameClaims::Claim(std::uint32_t index, Use use)
{
    // A repeated index keeps its first use, so mask then picture fails just as picture then mask
    // does.
    const auto [claim, isFirst] = m_claims.emplace(index, use);
    const bool mayShare = use == Use::Picture && claim->second == Use::Picture;
    RequireStored(index < m_frames.GetCount() && (isFirst || mayShare), "frame index");
}

} // namespace Dravik::Lumetra
