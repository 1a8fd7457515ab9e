#pragma once

#include <Dravik/Core/Blob.h>
#include <Dravik/Core/Property.h>
#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Settings.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Dravik::Proc {

/// A sequence of frames with a current position.
class DRAVIK_API IStreamVideo : public virtual IRefCountable
{
public:
    virtual void Seek(std::uint64_t position) = 0;

    /// The frame at the current position, which does not move; null past the end.
    virtual ConstFramePtr Read() = 0;
};

struct DRAVIK_API StreamOneFrameVideo
{
    /// A stream with `frame` at position 0.
    static Ptr<IStreamVideo> Create(const ConstFramePtr& frame);
};

/// Yields the frames of another stream with effects applied in the order they were added. The source's frames stay
/// untouched.
class DRAVIK_API IFilteredStreamVideo : public IStreamVideo
{
public:
    virtual void AddEffectSettings(const std::shared_ptr<const Settings>& settings) = 0;
};

class DRAVIK_API IFilterFactory : public virtual IRefCountable
{
public:
    /// `implName` selects the implementation of every effect.
    virtual Ptr<IFilteredStreamVideo> CreateFilteredStream(const Ptr<IStreamVideo>& source,
                                                           const std::string& implName) const = 0;
};

/// Writes the current frame of a stream as an image file in memory, with 8 bits a sample. PNG, TIFF and BMP keep alpha;
/// JPEG and PGM lay the picture on white. Encoders share nothing and may run side by side.
class DRAVIK_API IEncoder : public virtual IRefCountable
{
public:
    /// Throws Exception.
    virtual Ptr<IBlob> Encode() = 0;
};

class DRAVIK_API ICodecFactory : public virtual IRefCountable
{
public:
    /// `parameters` is the tree of a Conf::IFormatCodecVideo. Throws Exception when its codec cannot be written.
    virtual Ptr<IEncoder> CreateEncoder(const Ptr<IStreamVideo>& source, const Core::Property& parameters) const = 0;
};

} // namespace Dravik::Proc
