#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Tavrin/Serializer.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// How many pixels of a mask have each non-zero value, so that nobody has to load and scan the mask to know.
class MaskCounter final : public Tavrin::ISerializable
{
public:
    MaskCounter() = default;
    explicit MaskCounter(const Proc::ConstPlane& mask);

    /// The sum over the values, as often as each is listed; the total for an empty list.
    std::uint64_t GetPixelCount(const std::vector<std::uint8_t>& values = {}) const;

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

private:
    void CountRow(const std::uint8_t* row, std::size_t width);

    std::array<std::uint64_t, 256> m_counts{};
    std::uint64_t m_total = 0;
};

} // namespace Dravik::Lumetra
