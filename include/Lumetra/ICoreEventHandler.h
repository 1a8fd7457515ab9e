#pragma once

#include <Dravik/Core/Blob.h>
#include <Lumetra/Export.h>
#include <Lumetra/Settings/SettingsSave.h>

#include <exception>
#include <map>
#include <string>

namespace Dravik::Lumetra {

/// Hears of errors that the library has caught, and of saves that have finished in the background.
class LUMETRA_API ICoreEventHandler
{
public:
    struct ThrowEvent
    {
        std::exception_ptr Error; ///< May be empty for "FATAL_ERROR".
        std::string Name;         ///< The operation that failed, such as "UNDO"; or SAVE_WARNING.
        std::map<std::string, std::string> Parameters;
    };

    /// The name of an event that is no failure: an image save that succeeds, and returns or publishes its result as
    /// ever, leaves something out. Its Error is a LumetraException whose description says what, in a sentence ("EXIF
    /// values are left out: together they are too long for a JPEG file (ImageDescription)"); one event comes for
    /// each such thing, before the save returns or its OnSaved, on the thread that encodes it. Its Parameters name the
    /// saved file under StatisticsVocabulary::KEY_FILE_NAME ("FILE_NAME"), beside the picture's width and height.
    static constexpr char SAVE_WARNING[] = "SAVE_WARNING";

    struct SavedEvent
    {
        Ptr<IBlob> Blob;             ///< The encoded image or the project archive. Writing it is up to the receiver.
        Ptr<ISettingsSave> Settings; ///< The settings as they were when the save was requested.
        bool IsLast = false;         ///< No newer request was waiting when this one finished.
    };

    virtual ~ICoreEventHandler() = default;

    /// Called on the thread of the operation that failed.
    virtual void OnThrow(const ThrowEvent& event) = 0;

    /// Called on the save thread.
    virtual void OnSaved(const SavedEvent& event) = 0;
};

} // namespace Dravik::Lumetra
