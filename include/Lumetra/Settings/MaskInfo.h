#pragma once

#include <Lumetra/Blender/IBlender.h>
#include <Lumetra/Settings/SettingsPainter.h>

namespace Dravik::Lumetra {

/// Describes one state of the selection mask, without its pixels.
struct LUMETRA_API MaskInfo : virtual Tavrin::ISerializable
{
    /// What made a mask, and how it is shown.
    struct LUMETRA_API MaskInfoEx : virtual Tavrin::ISerializable
    {
        using Initializer = Lumetra::Blender::IBlender::Initializer;

        MaskInfoEx() = default;
        explicit MaskInfoEx(const Initializer& blender) : Blender(blender) {}
        MaskInfoEx(const Ptr<const ISettingsPainter>& painter, const Initializer& blender)
            : Painter(painter), Blender(blender)
        {}

        void Serialize(const Tavrin::WriterPtr& writer) const override;
        /// Keeps the painter settings if the node has none. Throws LumetraException if their class is unknown.
        void Deserialize(const Tavrin::ReaderPtr& reader) override;

        Ptr<const ISettingsPainter> Painter; ///< Shared between copies; may be null.
        Initializer Blender;
    };

    MaskInfo() = default;
    MaskInfo(const Proc::CropInfo& rect, const MaskInfoEx& infoEx) : Rect(rect), InfoEx(infoEx) {}

    void Serialize(const Tavrin::WriterPtr& writer) const override;
    void Deserialize(const Tavrin::ReaderPtr& reader) override;

    Proc::CropInfo Rect{0, 0, 0, 0};
    MaskInfoEx InfoEx;
};

} // namespace Dravik::Lumetra
