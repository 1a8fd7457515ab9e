#pragma once

// What the example hosts share.

#include <Lumetra/Exceptions.h>
#include <Lumetra/ILumetra.h>

#include <Dravik/Tavrin/FormatHelper.h>

#include <glog/logging.h>

#include <iostream>
#include <stdexcept>

namespace Example {

using namespace Dravik;
using namespace Dravik::Lumetra;

/// Most failures reach a host as events. This turns them back into exceptions.
class Errors final : public ICoreEventHandler
{
public:
    explicit Errors(ILumetra& editor) : m_editor(editor) { m_editor.RegisterCoreEventHandler(this); }
    ~Errors() override { m_editor.UnregisterCoreEventHandler(this); }

    /// Call it when no effect is running.
    void Check() const
    {
        if (m_first)
            std::rethrow_exception(m_first);
    }

private:
    void OnThrow(const ThrowEvent& event) override { m_first = m_first ? m_first : event.Error; }
    void OnSaved(const SavedEvent&) override {}

    ILumetra& m_editor;
    std::exception_ptr m_first;
};

/// Saves the picture with its metadata, or a project, as the extension says.
inline void SaveAs(ILumetra& editor, const ioPath& path)
{
    const auto format = Tavrin::FormatHelper::GetFormatDescriptionForExtension(path.extension().utf8string(), false);
    if (format.CodecID.empty() || format.Record.ReadOnly)
        throw std::runtime_error("Cannot write files of this type: " + path.utf8string());

    ILumetraIO& io = editor.GetIO();
    SettingsSave settings;
    settings.SetFileName(path.utf8string());
    settings.SetFileExt(format.Record.Extension);
    settings.SetCodecID(format.CodecID);
    settings.SetMetadataSettings(io.GetMetadataSettings());
    settings.SetFormatSettings(io.GetMetadataSettings().GetOriginalFormatSettings());

    const Errors errors(editor);
    if (io.Save(settings) != ILumetraIO::SaveStatus::Saved) {
        errors.Check();
        throw std::runtime_error("Cannot save " + path.utf8string());
    }
}

/// Runs a host's work with the log switched off, and turns a failure into one line and exit status 1.
template <class Work>
int Main(const char* program, const Work& work)
{
    FLAGS_minloglevel = google::GLOG_FATAL;
    google::InitGoogleLogging(program);
    try {
        work();
        return 0;
    } catch (const std::exception& error) {
        std::string reason = GetDescription(error);
        if (const auto* code = boost::get_error_info<TagLumetraErrorCode>(error); code && reason.empty())
            reason = "error " + std::to_string(static_cast<int>(*code));
        std::cerr << program << ": " << reason.substr(0, reason.find('\n')) << '\n';
        return 1;
    }
}

} // namespace Example
