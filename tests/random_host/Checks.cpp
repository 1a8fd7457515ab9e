// The checks after the calls.

#include "random_host/Host.h"

namespace Dravik::Test::Random {

// Throws Broken, which has no base class, so the std::exception handler in Attempt lets it through
// when a check fails inside a call.
void Host::Fail(const std::string& check, const std::string& details)
{
    throw Broken{check, details};
}

// The details are built by the caller even when the check holds, so they must be valid on the
// passing path too: ExpectPicture tests `shown` again before it passes it to Difference.
void Host::Expect(bool holds, const std::string& check, const std::string& details)
{
    if (!holds)
        Fail(check, details);
}

std::optional<LumetraError> Host::CodeOf(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for a foreign exception, and get_error_info
    // gives null when no code was attached, so both cases end as nullopt.
    const auto* library = dynamic_cast<const LumetraException*>(&error);
    const LumetraError* code = library ? boost::get_error_info<TagLumetraErrorCode>(*library) : nullptr;
    return code ? std::optional(*code) : std::nullopt;
}

std::string Host::OneLine(std::string text)
{
    // Attempt prints this text behind "//" in the recorded code. A line break left in it would
    // turn the rest of the message into a line of code.
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text.substr(0, 300);
}

void Host::ExpectMask(const Outcome& outcome, const FramePtr& mask, const MaskInfo::MaskInfoEx& maker) const
{
    if (outcome.Refused() || !mask || m_depth > 0)
        return;
    const Snapshot now = Observe();
    // Zero stands for no selection, so a mask that selects nothing must read back as 0, and its
    // painter and blender are then not compared.
    const std::uint64_t expected = SelectsAny(mask) ? HashOf(mask) : 0;
    Expect(now.Mask == expected && (expected == 0 || now.MaskMaker == MakerOf(maker)),
           "AddMask makes the mask given the selection, with its painter and blender",
           "expected mask " + std::to_string(expected) + " made by " + MakerOf(maker) + "\ngot " + now.Describe());
}

void Host::ExpectPicture(const Outcome& outcome, const Proc::ConstFramePtr& expected)
{
    // Null means that the model cannot tell the picture. Nothing is checked then, not even that
    // the call ran.
    if (!expected)
        return;
    Expect(!outcome.Refused(), "an effect that the model can compute runs", outcome.What);
    const FramePtr shown = Object().GetVideo();
    Expect(shown && HashOf(shown) == HashOf(expected),
           "an effect shows what it makes of the picture of the step it was applied to",
           shown ? Difference(expected, shown) : std::string("no picture"));
    // Reached only once the shown picture has matched. The key is the hash that a Snapshot holds
    // in Picture, so a position leads back to its pixels.
    m_pictures[HashOf(expected)] = expected;
}

void Host::ExpectNamedRefusal(const Outcome& outcome, LumetraError code, const std::string& name,
                              const std::string& check)
{
    // An empty ThrownCode equals no code, so an exception without a library code fails here as
    // well.
    Expect(outcome.Threw && outcome.ThrownCode == code && outcome.What.find(name) != std::string::npos &&
               outcome.Errors.empty(),
           check, outcome.What);
}

void Host::ExpectEvent(const Outcome& outcome, const std::string& name, const std::string& check)
{
    // Attempt appends ": " and the exception's text to the event's name, so only the start is
    // compared. The size test comes first and guards the access to element 0.
    Expect(!outcome.Threw && outcome.Errors.size() == 1 && outcome.Errors[0].starts_with(name), check,
           outcome.Errors.empty() ? outcome.What : outcome.Errors[0]);
}

void Host::ExpectInvalidInput(const Outcome& outcome, const std::string& check)
{
    Expect(outcome.Threw && outcome.ThrownCode == LumetraError::InvalidInput && outcome.Errors.empty(), check,
           outcome.What);
}

void Host::ExpectReset(const Outcome& outcome, std::uint32_t index, bool keepsMask)
{
    const std::uint32_t count = StepCount();
    // With 4 steps, index 3 exists and index 4 does not. kNoIndex always counts as existing,
    // because it means step 0 below.
    const bool exists = index == kNoIndex || index < count;
    // Comparing the two flags with != demands that exactly one is true: an existing step that is
    // refused fails, and so does a missing step that is accepted.
    Expect(exists != outcome.Refused(), "Reset is refused exactly for a step that does not exist",
           "step " + std::to_string(index) + " of " + std::to_string(count));
    if (!exists)
        ExpectEvent(outcome, "RESET", "a Reset to a step that does not exist is one \"RESET\" error event");
    // The model must still stand where it was before the Reset, since the checks below compare
    // what is shown now with this position. Call this before the model takes in the new step.
    const Snapshot& current = m_positions[m_current];
    if (!exists)
        return;
    if (index == current.Step || (index == kNoIndex && current.Step == 0)) {
        // A reset to the current step adds none, and its mask has the picture's size: kept either way, it stays.
        const Snapshot now = Observe();
        Expect(now.Step == current.Step &&
                   (!keepsMask || (now.Mask == current.Mask && now.MaskStep == current.MaskStep)),
               "a reset to the current step adds no step, and keeps the selection that it is asked to keep",
               "before " + current.Describe() + "\nafter  " + now.Describe());
        return;
    }
    // The step may lie inside an undo step that holds several. It then has no position, and there
    // is no known picture to compare with.
    const Snapshot* position = PositionOf(index == kNoIndex ? 0 : index);
    if (!position)
        return;
    const Snapshot& source = *position;
    const Snapshot now = Observe();
    // Effective is passed on, not set to the step asked for. If step 5 is itself a reset that
    // shows step 2, then a reset from step 7 to step 5 makes step 8 with Effective 2.
    Expect(now.Step == current.Step + 1 && now.Picture == source.Picture && now.Effective == source.Effective &&
               now.Resolution == source.Resolution,
           "Reset adds a step that shows the picture of the step gone back to, at its resolution",
           "expected step " + std::to_string(current.Step + 1) + " like " + source.Describe() + "\ngot " +
               now.Describe());
}

void Host::ExpectResolution(double resolution, bool replace) const
{
    const Snapshot now = Observe();
    const EffectsSettings& effects = Object().GetSettings(kNoIndex).SettingsEffects();
    const std::uint32_t named = effects.PackageSettings().GetPackageIndex();
    // Say the image was opened at 72 dpi and a new step is given 300. If its effects reset all and
    // name no step or step 0, 72 is expected; if they name step 3, or the step was replaced in
    // place, 300 is.
    const bool takesAllBack = !replace && effects.IsResetAll() && (named == kNoIndex || named == 0);
    const double expected = takesAllBack ? m_positions.front().Resolution : resolution;
    Expect(now.Resolution == expected, "a step has the resolution of its settings",
           "expected " + std::to_string(expected) + " dpi at " + now.Describe());
}

void Host::ExpectEffectKeeps(const Outcome& outcome, const Snapshot& before) const
{
    const Snapshot now = Observe();
    // Only a run that added exactly one step can be compared with `before`; any other outcome says
    // nothing about what the effect kept.
    if (m_depth > 0 || outcome.Refused() || now.Step != before.Step + 1)
        return;
    Expect(now.Resolution == before.Resolution, "an effect keeps the resolution of the step that it was applied to",
           "before: " + before.Describe() + "\nafter:  " + now.Describe());
    // The painter and blender must match only where the same non-empty selection is still there. A
    // selection that is gone or has changed may have another maker.
    Expect(now.Mask == 0 || now.Mask != before.Mask || now.MaskMaker == before.MaskMaker,
           "an effect that keeps the selection keeps its painter and blender",
           "before: " + before.Describe() + "\nafter:  " + now.Describe());
}

void Host::ExpectResetsShowTheirSteps(const std::vector<Snapshot>& before, std::size_t beforeCurrent) const
{
    const std::uint32_t replaced = before[beforeCurrent].Step;
    // Starts at 1 to pass over the replaced position itself, and visits only those that could be
    // redone.
    for (std::size_t later = 1; beforeCurrent + later < before.size(); ++later) {
        const Snapshot& was = before[beforeCurrent + later];
        if (was.Effective != replaced || was.Picture != before[beforeCurrent].Picture)
            continue;
        // Positions are paired by their distance from the current one, so m_positions must already
        // be learnt afresh after the replacement. If it holds fewer later positions than before,
        // at() throws.
        const Snapshot& now = m_positions.at(m_current + later);
        Expect(now.Effective != replaced || now.Picture == m_positions[m_current].Picture,
               "GetEffectiveIndex names the step whose picture a step shows",
               now.Describe() + "\nwhile step " + std::to_string(replaced) + " shows " +
                   m_positions[m_current].Describe());
    }
}

void Host::ExpectDrawable(const Conf::FrameInfo& expected, const char* check) const
{
    const Conf::FrameInfo now = Object().GetDrawableFrameInfo();
    // The details give width and height alone, so a failure that prints equal sizes comes from
    // another member of FrameInfo.
    Expect(now == expected, check,
           "expected " + std::to_string(expected.Width) + "x" + std::to_string(expected.Height) + ", got " +
               std::to_string(now.Width) + "x" + std::to_string(now.Height));
}

void Host::CheckSessionRecords() const
{
    const ioPath folder = Object().GetIO().GetSessionFolder();
    const Core::Property dump =
        Core::PropertySerializer::FromJson(ReadText(folder / (m_editor.Setup.SessionName + ".json")));
    std::set<std::string> named;
    for (const Core::Property& item : dump["Undo"]["Frames"]["StorageItems"])
        named.insert(item["StorageItem"]["FileName"].GetString());
    // Looks in one direction only: each file must be named by the session, but a named file that
    // is absent is not reported here.
    for (const std::string& file : ListFolder(folder)) {
        const std::string extension = ioPath(file).extension().utf8string();
        Expect(extension == ".json" || extension == ".records" || named.contains(file),
               "a saved session's folder holds no record that the session does not name", file);
    }
}

void Host::CheckSessionInTransaction()
{
    if (m_tainted || m_inPlace)
        return;
    const Snapshot now = Observe();
    std::vector<Snapshot> expected = m_outerPositions;
    std::size_t current = m_outerCurrent;
    // A commit that changes what is shown cuts the redo positions and adds one. With 5 outer
    // positions and the current at index 2, three are kept, `now` becomes the fourth, and the
    // current index is 3. If nothing changed, all 5 stay and the index remains 2.
    if (!(now == m_outerPositions[m_outerCurrent])) {
        expected.resize(m_outerCurrent + 1);
        expected.push_back(now);
        ++current;
    }
    const TempDir elsewhere;
    ILumetra::Initializer copy = m_editor.Setup;
    // The live object still uses its own session folder, so the restored one needs another.
    // `restored` is declared after `elsewhere` and is therefore destroyed before it.
    copy.SessionFolder = elsewhere / "work";
    Say("// A new object restores a copy of the session that was saved within the transaction, and walks it.");
    std::filesystem::copy(m_editor.Setup.SessionFolder.c_str(), copy.SessionFolder.c_str());
    const Ptr<ILumetra> restored = ILumetra::Create(copy);
    restored->GetIO().FinishSessionRestore();
    CheckHistoryOf(*restored, expected, current);
}

void Host::LoadShapePixels()
{
    Say("// Every state of every shape: editor->GetShapeVideo(shape, state).");
    const std::uint64_t shapes = Object().GetShapeCount(ShapeType::All);
    // The number of states is not asked for; the library's exception ends the inner loop. A shape
    // with two states is read at 0 and 1 and throws at 2. Other exceptions pass through.
    for (std::uint32_t shape = 0; shape < shapes; ++shape)
        for (std::uint32_t state = 0;; ++state) {
            try {
                Object().GetShapeVideo(shape, state);
            } catch (const LumetraException&) {
                break; // Past its last state.
            }
        }
}

void Host::CheckFileInfo() const
{
    // The cast selects the const overload of GetIO. The checks below compare addresses with the
    // non-const path, so equal values in two separate objects would not pass.
    const ILumetraIO& io = static_cast<const ILumetra&>(Object()).GetIO();
    Expect(io.GetFilePath() == m_editor.Setup.File, "GetFilePath names the opened file", io.GetFilePath().utf8string());
    const Ptr<const Conf::IFormatCodecVideo>& codec = io.GetFormatCodec();
    Expect(codec && codec->GetCodecID() == m_openedCodec, "GetFormatCodec gives what the opened file was encoded with",
           codec ? codec->GetCodecID() : std::string("null"));
    const SettingsSave& saved = io.GetSettingsSave();
    Expect(&saved == &Object().GetIO().GetSettingsSave(), "GetSettingsSave gives the same settings, const or not");
    Expect(saved.GetFileName() == m_saveAs.Name && saved.GetFileExt() == m_saveAs.Ext &&
               saved.GetCodecID() == m_saveAs.Codec,
           "GetSettingsSave gives those of the last save, and at first the opened file's name and format",
           "expected " + m_saveAs.Describe() + ", got " +
               SaveTarget{saved.GetFileName(), saved.GetFileExt(), saved.GetCodecID()}.Describe());
    const bool readOnly = Tavrin::FormatHelper::GetFormatDescriptionForCodec(m_saveAs.Codec, false).Record.ReadOnly;
    Expect(io.IsFormatFlagSet() == readOnly,
           "IsFormatFlagSet tells whether the save settings name a format that can be read but not written");
    const MetadataSettings& metadata = io.GetMetadataSettings();
    Expect(&metadata == &Object().GetIO().GetMetadataSettings(),
           "GetMetadataSettings gives the same metadata, const or not");
    Expect(MetadataOf(metadata) == m_metadata, "the opened file's metadata stay as they were opened");
}

void Host::ExpectBackground(const ioPath& file, const std::string& check)
{
    // The file must already be in m_backgrounds, since at() throws for an unknown name.
    const Background& expected = m_backgrounds.at(file.utf8string());
    FramePtr shown;
    const Outcome outcome =
        LUMETRA_HOST_RESULT(shown, editor->GetBackground().GetBackgroundVideo(file),
                            Written{"file", "editor.Folder / \"" + file.filename().utf8string() + "\""});
    // Must come before the loops: a failure throws, so GetPixel is reached only with a frame that
    // exists and has the expected size.
    Expect(!outcome.Refused() && shown && shown->GetWidth() == expected.Width && shown->GetHeight() == expected.Height,
           check, outcome.What);
    std::uint64_t differ = 0;
    for (std::uint32_t y = 0; y < expected.Height; ++y)
        for (std::uint32_t x = 0; x < expected.Width; ++x) {
            // Greys holds one char per pixel, row by row: at width 10, pixel (3, 2) is byte 23.
            // char may be signed, so the cast turns a stored -56 back into 200 before it is
            // compared with a channel.
            const auto grey = static_cast<std::uint8_t>(expected.Greys[y * expected.Width + x]);
            const Proc::Color colour = shown->GetPixel(x, y);
            // The three comparisons join into one bool, so a pixel counts once however many
            // channels differ. Alpha is not compared.
            differ += colour.Red != grey || colour.Green != grey || colour.Blue != grey;
        }
    Expect(differ == 0, check, std::to_string(differ) + " pixels differ");
}

void Host::CheckBackgrounds(const std::string& check)
{
    for (const auto& [file, background] : m_backgrounds)
        ExpectBackground(ioPath(file), check);
}

void Host::CheckUISettings(ILumetra& object, const std::string& check) const
{
    const Tavrin::WriterPtr settings = object.GetUISettings();
    for (const auto& [key, value] : m_uiSettings) {
        // Only keys that the host wrote are read, and others in the tree are ignored. A null tree
        // yields "no tree", which fails at the first key unless that is the value written; with
        // nothing written, it goes unnoticed.
        const std::string read = settings ? settings->Get(key, std::string()) : std::string("no tree");
        Expect(read == value, check, key + " is \"" + read + "\" in place of \"" + value + "\"");
    }
}

} // namespace Dravik::Test::Random
