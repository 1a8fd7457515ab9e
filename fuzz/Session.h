#pragma once

// A small edited picture whose session and project the fuzz targets start from, and the way they open what they read.

#include "Common.h"

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Settings/Color.h>
#include <Dravik/Proc/Settings/Tone.h>
#include <Dravik/Tavrin/FormatHelper.h>
#include <Lumetra/ILumetra.h>
#include <Lumetra/Settings/EffectsSettings.h>

namespace Dravik::Fuzz {

using namespace Dravik::Lumetra;

constexpr char kProduct[] = "fuzz";
constexpr char kSessionName[] = "session";
constexpr std::uint32_t kSide = 16;

/// Stands in for the image file, so that a session that cannot be restored opens without decoding anything.
inline Proc::FramePtr Picture()
{
    Proc::FramePtr frame = Proc::DataVideoFF::Create(PixFmt::Rgb, {kSide, kSide}, Proc::Color::Gray(90));
    frame->Fill(Proc::Color::White(), {2, 9, 3, 12});
    return frame;
}

inline ILumetra::Initializer Setup(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    return {
        .ProductID = kProduct,
        .SessionName = kSessionName,
        .File = file.string(),
        .SessionFolder = folder.string(),
        // Frames get the same names in every run, so that the stored seeds name the template's files.
        .NameGenerator = [next = std::make_shared<std::atomic<int>>(0)] { return "frame-" + std::to_string(++*next); },
        .InitialFrame = Picture()};
}

template <class Parameters>
EffectsSettings EffectsOf(const Parameters& parameters)
{
    const Ptr<IEffectSettings> effect = IEffectSettings::CreateEffectSettings(parameters.GetClassId());
    effect->SetEffectSettings(parameters);
    EffectsSettings effects;
    effects.Effects() = {effect};
    return effects;
}

/// A session with effects, a selection and something to redo, saved in its folder, and the same as a project.
struct Template
{
    std::filesystem::path Folder;
    std::string Dump;
    std::string Project;
};

inline const Template& GetTemplate()
{
    static const Template made = [] {
        Template result{WorkFolder() / "template"};
        const std::filesystem::path project = WorkFolder() / "seed.lumetra";
        {
            const Ptr<ILumetra> editor = ILumetra::Create(Setup(result.Folder, WorkFolder() / "photo.png"));
            editor->GetIO().FinishSessionRestore();
            editor->ApplyEffect(EffectsOf(Proc::SettingsEffectNegateVideo()));
            Proc::SettingsEffectColorBalance balance;
            balance.SetBrightness(30);
            editor->ApplyEffect(EffectsOf(balance));
            Proc::FramePtr mask = Proc::DataVideoFF::Create(PixFmt::Gray, {kSide, kSide}, Proc::Color::Black());
            const Proc::CropInfo rect{4, 12, 4, 12};
            mask->Fill(Proc::Color::White(), rect);
            editor->AddMask(mask, {rect, {}});
            editor->Undo();
            editor->GetIO().SaveSession();

            SettingsSave save;
            save.SetFileName(project.string());
            save.SetFileExt("lumetra");
            save.SetCodecID(Tavrin::FormatHelper::FORMAT_PROJECT);
            if (editor->GetIO().Save(save) != ILumetraIO::SaveStatus::Saved)
                throw std::runtime_error("Cannot save the template project");
        }
        const std::filesystem::path dump = result.Folder / (std::string(kSessionName) + ".json");
        result.Dump = ReadFile(dump);
        std::filesystem::remove(dump);
        result.Project = ReadFile(project);
        return result;
    }();
    return made;
}

/// When LUMETRA_FUZZ_SEED names a folder, writes the seeds there: how the corpus got its first inputs.
template <class... Seeds>
void WriteSeed(const Seeds&... seeds)
{
    if (const char* folder = std::getenv("LUMETRA_FUZZ_SEED")) {
        int n = 0;
        (WriteFile(std::filesystem::path(folder) / ("seed-" + std::to_string(++n)), seeds), ...);
    }
}

/// What a host does with an object that it has just opened: shows it, walks the history, and saves the session.
inline void Exercise(const ILumetra::Initializer& setup)
{
    const Ptr<ILumetra> editor = ILumetra::Create(setup);
    editor->GetIO().FinishSessionRestore();
    editor->GetVideo();
    editor->GetMaskVideo(kNoIndex);
    while (editor->CanUndo())
        editor->Undo();
    while (editor->CanRedo())
        editor->Redo();
    editor->GetVideo();
    try {
        editor->GetIO().SaveSession();
    } catch (const Exception&) {
        // A session that could not be stored is reported as such.
    }
}

} // namespace Dravik::Fuzz
