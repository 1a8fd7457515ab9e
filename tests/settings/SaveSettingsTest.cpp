/*
 * Checks how save settings and metadata settings survive being written to a property tree and read
 * back, and what copying and clearing do to them. The save tests compare whole trees made with
 * Save, so a field lost on loading shows up as a difference. The metadata tests start from
 * CameraMetadata and read single tags with Text. Loading treats the two kinds of state
 * differently: format settings are added to those present, while metadata is replaced.
 */
#include <Lumetra/Settings/SettingsSave.h>

#include "support/Serialization.h"

#include <Dravik/Tavrin/FormatHelper.h>
#include <gmock/gmock.h>

namespace Dravik::Lumetra {
namespace {

using namespace Test;
using Metadata = Proc::IImageMetadata;
using Tavrin::IFormatSettings;
using testing::ElementsAre;

Ptr<IFormatSettings> Jpeg(int quality)
{
    const auto settings = Tavrin::JpegFormatSettings::Create();
    settings->SetQuality(quality);
    return settings;
}

std::string Text(const MetadataSettings& settings, const char* kind, const char* block = "", const char* tag = "")
{
    // A missing value and an empty text both come back as "", so the checks below cannot tell them
    // apart.
    const auto value = settings.GetMetadata()->GetValue(kind, block, tag).FindChild(Metadata::TEXT_VALUE);
    return value ? value->GetString() : "";
}

MetadataSettings CameraMetadata()
{
    MetadataSettings settings;
    // New settings hold no metadata object. Loading an empty tree creates one, and the SetValue
    // calls below dereference it.
    Load(Core::Property(), settings);
    settings.GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, "Make", "camera");
    settings.GetMetadata()->SetValue(Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_ORIENTATION, "6");
    settings.GetMetadata()->SetValue(Metadata::COMMENT, "", "", "holiday");
    return settings;
}

TEST(SettingsSave, ComesBackThroughJson)
{
    SettingsSave saved;
    EXPECT_TRUE(saved.IsEncodeMode());
    saved.SetFileName("photo");
    saved.SetFileExt("lumetra");
    saved.SetCodecID(Tavrin::FormatHelper::FORMAT_PROJECT);
    saved.SetSaveThumbnail(false);
    saved.SetFormatSetting(Jpeg(10));
    saved.SetFormatSetting(Tavrin::CompressionSettings::Create());
    // Takes the place of Jpeg(10): three settings go in and two are left after the round trip.
    saved.SetFormatSetting(Jpeg(55));
    const Core::Property tree = Save(saved);
    EXPECT_THAT(KeysOf(tree), ElementsAre("FormatSaveFileName", "FormatSaveFileExtension", "FormatSaveCodecID",
                                          "FormatSaveSaveThumbnail", IFormatSettings::FORMAT_SETTINGS));

    SettingsSave loaded;
    Load(tree, loaded);
    EXPECT_EQ(Save(loaded), tree);
    EXPECT_EQ(loaded.GetFormatSettings().size(), 2U);
    // Encode mode is not among the saved keys. Loading switches it off, although new settings
    // start with it on.
    EXPECT_FALSE(loaded.IsEncodeMode());
}

TEST(SettingsSave, LoadingAppendsFormatSettingsAndSkipsUnreadableOnes)
{
    Core::Property tree;
    const auto list = Tavrin::SerializerProperty::Create(tree)->CreateList(IFormatSettings::FORMAT_SETTINGS);
    list->AddItem();
    // An object that is no format setting stands in the list. Loading passes over it and still
    // takes the Jpeg.
    list->Set(IFormatSettings::FORMAT_SETTING, SettingsSave());
    list->Set(IFormatSettings::FORMAT_SETTING, *Jpeg(55));

    SettingsSave settings;
    settings.SetFormatSetting(Jpeg(10));
    Load(tree, settings);
    // Unlike SetFormatSetting, loading does not replace a setting of the same kind, so the
    // Jpeg(10) set earlier stays first.
    ASSERT_EQ(settings.GetFormatSettings().size(), 2U);
    EXPECT_EQ(Save(*settings.GetFormatSettings()[0]), Save(*Jpeg(10)));
    EXPECT_EQ(Save(*settings.GetFormatSettings()[1]), Save(*Jpeg(55)));
}

TEST(MetadataSettings, WorksWithoutMetadata)
{
    MetadataSettings none;
    none.ClearMetadata({});
    none.SetFormatCodecParameters(Conf::IFormatCodecVideo::Create());
    EXPECT_FALSE(MetadataSettings(none).GetMetadata());
    EXPECT_EQ(Save(none)["imageMetadata"].Value(), Core::PropertyValue(""));

    MetadataSettings loaded = CameraMetadata();
    // The empty value saved for absent metadata must remove what the target held, not leave it in
    // place.
    Load(Save(none), loaded);
    EXPECT_EQ(Text(loaded, Metadata::COMMENT), "");
}

TEST(MetadataSettings, ComesBackWithCodecAndFormatSettings)
{
    const auto codec = Conf::IFormatCodecVideo::Create();
    codec->SetCodecID("JPEG");
    MetadataSettings saved = CameraMetadata();
    saved.SetFormatCodecParameters(codec);
    // A null codec is ignored; the codec id written by the call before must still be there after
    // loading.
    saved.SetFormatCodecParameters(nullptr);
    saved.SetOriginalFormatSetting(Jpeg(55));

    MetadataSettings loaded;
    Load(Save(saved), loaded);
    EXPECT_EQ(Text(loaded, Metadata::EXIF, Metadata::BLOCK_IMAGE, "Make"), "camera");
    EXPECT_EQ(Text(loaded, Metadata::BASE_INFO_MAIN, Metadata::BASE_INFO, Conf::IFormatCodec::TAG_CODEC_ID), "JPEG");
    EXPECT_EQ(loaded.GetOriginalFormatSettings().size(), 1U);
}

TEST(MetadataSettings, ClearingReachesAnAssignedCopyButNotAConstructedOne)
{
    MetadataSettings source = CameraMetadata();
    const MetadataSettings constructed = source;
    MetadataSettings assigned;
    assigned = source;

    // The argument names the tags to keep. Assignment shares the metadata object, so the clearing
    // shows in the assigned copy, while the constructed copy has its own.
    source.ClearMetadata({Metadata::TAG_ORIENTATION});
    EXPECT_EQ(Text(assigned, Metadata::EXIF, Metadata::BLOCK_IMAGE, Metadata::TAG_ORIENTATION), "6");
    EXPECT_EQ(Text(assigned, Metadata::EXIF, Metadata::BLOCK_IMAGE, "Make"), "");
    EXPECT_EQ(Text(assigned, Metadata::COMMENT), "");
    EXPECT_EQ(Text(constructed, Metadata::COMMENT), "holiday");
}

} // namespace
} // namespace Dravik::Lumetra
