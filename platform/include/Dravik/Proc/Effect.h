#pragma once

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Progress.h>
#include <Dravik/Core/Property.h>
#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/ImplNames.h>
#include <Dravik/Proc/Settings.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravik::Proc {

/// An effect cannot run: it has no implementation, or refuses a parameter or a frame. TagDescription says which.
class DRAVIK_API EffectException : public virtual Exception
{};

enum class TranscodingErrors : std::int32_t
{
    ResourceNotFound = 17, ///< A parameter names a shape or a file that there is not.
};

enum class EffectsPhotoErrors : std::int32_t
{
    NothingToWorkFrom = 1, ///< The mask leaves no pixel to take colours from.
};

using TagTranscodingErrorCode = boost::error_info<struct TranscodingErrorCodeTag, TranscodingErrors>;
using TagEffectsPhotoErrorCode = boost::error_info<struct EffectsPhotoErrorCodeTag, EffectsPhotoErrors>;

/// One implementation of an operation on frames. One thread uses an effect object at a time.
///
/// The result goes into the caller's holder. The frame that was there is not changed, unless the holder alone owns it
/// (IDataVideo::IsExclusive) or the parameter class says that the effect draws in place. Work that is already done is
/// free: the holder may keep the very frame, or get a view of it.
///
/// A run that is stopped returns early and without an error, and the holder has no result: ask the controller.
class DRAVIK_API IEffect : public virtual IRefCountable
{
public:
    /// Takes a copy. Throws std::bad_cast for the parameters of another effect.
    virtual void SetSettings(const Settings& settings) = 0;
    /// After a run, with what the run found: contours, faces, a position.
    virtual const Settings& GetSettings() const = 0;
    /// May be null. It is called only on the thread that runs the effect.
    virtual void SetProgressController(const Ptr<Core::IProgressController>& controller) = 0;
    /// A record of the runs so far (see Core::MakeStatistics).
    virtual Core::Property GetProperty() const { return {}; }
};

class DRAVIK_API IOneInputEffectVideo : public IEffect
{
public:
    virtual void Process(FramePtr& frame) = 0;
};

class DRAVIK_API ITwoInputEffectVideo : public IEffect
{
public:
    virtual void Process(FramePtr& frame, const ConstFramePtr& second) = 0;
};

class DRAVIK_API IVarInputEffectVideo : public IEffect
{
public:
    /// A stopped run gives the first frame.
    virtual FramePtr Process(const std::vector<FramePtr>& frames) = 0;
};

enum class EffectInputs : std::int32_t
{
    One = 0,
    Two = 1,
    Variable = 2,
};

/// Makes effects by class id and implementation name. Safe to use from any thread.
class DRAVIK_API IEffectFactory : public virtual IRefCountable
{
public:
    /// Makes an effect with the interface that its inputs call for.
    using Creator = std::function<Ptr<IEffect>()>;

    /// Adds an implementation after those that the class id has, or replaces the one of that name.
    virtual void Register(EffectInputs inputs, std::string_view classId, std::string_view implName,
                          Creator creator) = 0;
    virtual void Unregister(EffectInputs inputs, std::string_view classId, std::string_view implName) = 0;

    /// Those that have an implementation, sorted.
    virtual std::vector<std::string> GetClassIds(EffectInputs inputs) const = 0;
    /// In the order of their registration.
    virtual std::vector<std::string> GetImplNames(EffectInputs inputs, std::string_view classId) const = 0;

    /// These throw EffectException when there is no such implementation.
    virtual Ptr<IEffect> CreateEffect(EffectInputs inputs, std::string_view classId,
                                      std::string_view implName) const = 0;
    Ptr<IOneInputEffectVideo> CreateOneInputEffect(std::string_view classId,
                                                   std::string_view implName = ImplNames::DEFAULT) const;
    Ptr<ITwoInputEffectVideo> CreateTwoInputEffect(std::string_view classId,
                                                   std::string_view implName = ImplNames::DEFAULT) const;
    Ptr<IVarInputEffectVideo> CreateVarInputEffect(std::string_view classId,
                                                   std::string_view implName = ImplNames::DEFAULT) const;
};

/// Throws the EffectException that says that the class id has no implementation.
[[noreturn]] DRAVIK_API void ThrowNoImplementation(std::string_view classId);

/// Runs the default implementation once and returns its result. Move a frame in to let the effect work in place.
[[nodiscard]] DRAVIK_API FramePtr RunEffect(const Settings& settings, FramePtr frame,
                                            Core::IProgressController* controller = nullptr);
[[nodiscard]] DRAVIK_API FramePtr RunEffect(const Settings& settings, FramePtr frame, const ConstFramePtr& second,
                                            Core::IProgressController* controller = nullptr);

} // namespace Dravik::Proc
