// Runs the README's shorter snippets one after another on one editing object, as a host that follows the README would,
// and checks after each what the text around it says that it does. readme.sh puts the snippets before this file, each
// as the body of a function SnippetN, with the README's folders moved into a folder of the test's own.
//
// Usage: snippets PHOTOGRAPH HOME   where the README's "/home/user" has become HOME

#include <cstdio>
#include <functional>
#include <memory>

namespace {

int failures = 0;

void Expect(bool holds, const std::string& what)
{
    if (!holds) {
        std::cerr << "The README promises, but: " << what << '\n';
        ++failures;
    }
}

// The bytes of a picture, row by row, without padding.
std::vector<std::uint8_t> Bytes(const Proc::FramePtr& frame)
{
    const Proc::ConstPlane plane = std::as_const(*frame).GetPlane();
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < plane.Height; ++y)
        bytes.insert(bytes.end(), plane.Row(y), plane.Row(y) + plane.Width);
    return bytes;
}

bool Inside(const Proc::CropInfo& rect, std::uint32_t x, std::uint32_t y)
{
    return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
}

// Counts the pixels of a picture that differ from another's, inside and outside a rectangle.
std::pair<std::size_t, std::size_t> Changed(const Proc::FramePtr& before, const Proc::FramePtr& after,
                                            const Proc::CropInfo& rect)
{
    std::pair<std::size_t, std::size_t> counts;
    const std::uint32_t pixel = before->GetFormatDescription().BytesPerPixel;
    const Proc::ConstPlane a = std::as_const(*before).GetPlane();
    const Proc::ConstPlane b = std::as_const(*after).GetPlane();
    for (std::uint32_t y = 0; y < a.Height; ++y)
        for (std::uint32_t x = 0; x < before->GetWidth(); ++x)
            if (!std::equal(a.Row(y) + x * pixel, a.Row(y) + (x + 1) * pixel, b.Row(y) + x * pixel))
                ++(Inside(rect, x, y) ? counts.first : counts.second);
    return counts;
}

// What exiftool reads of one tag, as it prints it for people.
std::string ExifTool(const std::string& tag, const std::string& file)
{
    const std::string command = "exiftool -s3 -" + tag + " '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string said;
    for (int c; pipe && (c = std::fgetc(pipe.get())) != EOF;)
        said += static_cast<char>(c);
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    return said;
}

std::string SavedCopy(const Ptr<ILumetra>& editor)
{
    ioPath copy;
    Expect(editor->GetIO().SaveCopy(copy) == ILumetraIO::SaveStatus::Saved, "a copy is saved");
    return copy.utf8string();
}

} // namespace

int main(int argc, char** argv)
try {
    if (argc != 3)
        return 2;
    FLAGS_logtostderr = true;
    FLAGS_minloglevel = google::GLOG_ERROR;
    google::InitGoogleLogging(argv[0]);
    const std::string photograph = argv[1];
    const std::string home = argv[2];
    const std::string make = ExifTool("Make", photograph);

    Errors errors;
    // The project snippet reopens its project under "Host", which is what this object must be made with.
    const Ptr<ILumetra> editor = ILumetra::Create(
        {.ProductID = "Host", .SessionName = "photo", .File = photograph, .SessionFolder = home + "/.cache/host"});
    editor->RegisterCoreEventHandler(&errors);
    Proc::SettingsEffectBlur blur;
    blur.SetDevX(4);
    blur.SetDevY(4);

    // The selection: a 100 by 50 rectangle, selected in full, as one undo step.
    const Proc::CropInfo rect{.Left = 10, .Right = 110, .Top = 20, .Bottom = 70};
    const std::uint32_t steps = editor->GetCurrentIndex();
    Snippet1(editor, blur, errors);
    const Proc::FramePtr mask = editor->GetMaskVideo(kNoIndex);
    const std::vector<std::uint8_t> selected = Bytes(mask);
    std::size_t inside = 0;
    std::size_t outside = 0;
    for (std::uint32_t y = 0; y < mask->GetHeight(); ++y)
        for (std::uint32_t x = 0; x < mask->GetWidth(); ++x)
            if (selected[std::size_t{y} * mask->GetWidth() + x] != 0)
                ++(Inside(rect, x, y) && selected[std::size_t{y} * mask->GetWidth() + x] == 255 ? inside : outside);
    Expect(inside == 100 * 50 && outside == 0, "the selection is the 100 by 50 rectangle, at 255");
    Expect(editor->CanUndo() && editor->GetCurrentIndex() == steps,
           "the selection is an undo step, not a history step");

    // Effects inside the selection: the blur changes the rectangle and nothing else, as one undo step.
    const Proc::FramePtr before = editor->GetVideo()->Copy(Proc::CopyMode::Deep);
    Snippet2(editor, blur, errors);
    const Proc::FramePtr blurred = editor->GetVideo()->Copy(Proc::CopyMode::Deep);
    const auto [changedInside, changedOutside] = Changed(before, blurred, rect);
    Expect(changedInside > 100 * 50 / 2 && changedOutside == 0, "the blur changes the selection alone");
    editor->Undo();
    Expect(Bytes(editor->GetVideo()) == Bytes(before), "one undo takes the blur back");
    editor->Redo();
    Expect(Bytes(editor->GetVideo()) == Bytes(blurred), "a redo brings it again");

    // Saving a picture: the PNG holds the picture as it is, with the metadata of the opened file.
    Snippet3(editor, blur, errors);
    const std::string png = home + "/Pictures/edited.png";
    Expect(ExifTool("Make", png) == make, "the PNG carries the photograph's EXIF: " + png);
    const Ptr<ILumetra> saved = ILumetra::Create({.File = png});
    Expect(Bytes(saved->GetVideo()) == Bytes(blurred), "the PNG holds the edited picture");

    // What the host sets in the metadata is what every copy says.
    Snippet4(editor, blur, errors);
    const std::string copy = SavedCopy(editor);
    Expect(ExifTool("XResolution", copy) == "300" && ExifTool("YResolution", copy) == "300",
           "a copy states the resolution that the host set: " + copy);
    Expect(ExifTool("ISO", copy) == "400", "a copy states the ISO speed that the host set: " + copy);

    // A project holds the picture and the metadata, and so does a copy exported from the reopened project.
    Snippet5(editor, blur, errors);
    const Ptr<ILumetra> project = ILumetra::Create({.ProductID = "Host",
                                                    .SessionName = "check",
                                                    .File = home + "/Pictures/edited.lumetra",
                                                    .SessionFolder = home + "/.cache/host"});
    Expect(Bytes(project->GetVideo()) == Bytes(blurred), "the reopened project shows the edited picture");
    const std::string exported = SavedCopy(project);
    Expect(ExifTool("Make", exported) == make && ExifTool("ISO", exported) == "400",
           "a copy of the reopened project keeps the photograph's EXIF and what the host set: " + exported);
    return failures == 0 ? 0 : 1;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
