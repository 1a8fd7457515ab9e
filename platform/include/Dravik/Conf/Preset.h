#pragma once

#include <Dravik/Core/Property.h>
#include <Dravik/Core/RefCount.h>

#include <string>

namespace Dravik::Conf {

/// The keys by which presets are stored and selected.
struct IPreset
{
    static constexpr char KEY_TYPE_ID[] = "TypeID";
    static constexpr char KEY_FILTER_VIDEO_CODEC[] = "VideoCodec";
};

/// The parameters of one preset.
class DRAVIK_API IDataHelper : public virtual IRefCountable
{
public:
    virtual const Core::Property& GetProperties() const = 0;
};

/// For IPreset::KEY_FILTER_VIDEO_CODEC and a codec id, the default parameters of that encoder, ready for
/// IFormatCodec::SetProperties. Never null: anything unknown gives a preset without parameters.
DRAVIK_API Ptr<IDataHelper> CreateDataHelper(const std::string& key, const std::string& value);

} // namespace Dravik::Conf
