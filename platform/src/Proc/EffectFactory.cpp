/*
 * Keeps a table from the kind of input and the class id to named creators, and builds effects from
 * it. CreateEffectFactory fills the table through the family functions; a lookup copies a list out
 * under the lock, and the creators run after the lock is released. The typed Create functions add
 * a cast to the interface for their number of inputs. RunEffect covers a single use: it takes the
 * factory from CoreManager, creates the default implementation for the settings' class, configures
 * it and processes one frame.
 */
#include "Proc/Effects/Driver.h"
#include "Proc/Effects/Families.h"

#include <Dravik/Core/CoreManager.h>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace Dravik::Proc {
namespace {

// CreateEffectFactory calls these in turn, and a function missing here leaves its effects unknown
// to the new factory.
constexpr void (*kFamilies[])(IEffectFactory&) = {
    AddAdjustEffects,    AddBlendEffects,     AddColorEffects,       AddContourEffects,   AddConversionEffects,
    AddCutoutEffects,    AddDenoiseEffects,   AddDetailEffects,      AddDistortEffects,   AddDrawingEffects,
    AddEncodingEffects,  AddEvenBlurEffect,   AddFilmEffects,        AddFloodFillEffect,  AddGeometryEffects,
    AddGradeEffects,     AddHistogramEffects, AddLensBlurEffects,    AddMorphologyEffect, AddPosterizeEffects,
    AddResizeEffects,    AddRetouchEffects,   AddSegmentationEffect, AddShapeMaskEffect,  AddShineEffects,
    AddSmoothingEffects, AddStreakEffects,    AddTextureEffects,     AddToneEffects,
};

class EffectFactory final : public IEffectFactory, public RefCountImpl
{
public:
    // A name that the class already has gets the new creator in its old place, so names stay
    // unique within a list; a new name goes to the end.
    void Register(EffectInputs inputs, std::string_view classId, std::string_view implName, Creator creator) override
    {
        const std::lock_guard lock(m_mutex);
        auto& list = m_implementations[{inputs, std::string(classId)}];
        if (const auto same = std::ranges::find(list, implName, &Implementation::Name); same != list.end())
            same->Create = std::move(creator);
        else
            list.push_back({std::string(implName), std::move(creator)});
    }

    // An unknown name is no error. The list may stay behind empty, and the index operator makes
    // one for an unknown class, which is why GetClassIds passes over empty lists.
    void Unregister(EffectInputs inputs, std::string_view classId, std::string_view implName) override
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_implementations[{inputs, std::string(classId)}],
                      [&](const Implementation& implementation) { return implementation.Name == implName; });
    }

    // The map is sorted by key, so the ids come out in the order of their text.
    std::vector<std::string> GetClassIds(EffectInputs inputs) const override
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> ids;
        for (const auto& [key, list] : m_implementations) {
            if (key.first == inputs && !list.empty())
                ids.push_back(key.second);
        }
        return ids;
    }

    std::vector<std::string> GetImplNames(EffectInputs inputs, std::string_view classId) const override
    {
        std::vector<std::string> names;
        for (const Implementation& implementation : Find(inputs, classId))
            names.push_back(implementation.Name);
        return names;
    }

    // A creator may return null. As names are unique within a list, the search then finds no other
    // and ends in the same error as for an unknown class or name.
    Ptr<IEffect> CreateEffect(EffectInputs inputs, std::string_view classId, std::string_view implName) const override
    {
        for (const Implementation& implementation : Find(inputs, classId)) {
            if (implementation.Name != implName)
                continue;
            if (Ptr<IEffect> effect = implementation.Create())
                return effect;
        }
        ThrowNoImplementation(classId);
    }

private:
    struct Implementation
    {
        std::string Name;
        Creator Create;
    };

    /// A copy, so that creators run without the lock and may use the factory themselves.
    std::vector<Implementation> Find(EffectInputs inputs, std::string_view classId) const
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_implementations.find({inputs, std::string(classId)});
        return found == m_implementations.end() ? std::vector<Implementation>() : found->second;
    }

    // Guards m_implementations, and is mutable because the const lookups lock it too.
    mutable std::mutex m_mutex;
    std::map<std::pair<EffectInputs, std::string>, std::vector<Implementation>> m_implementations;
};

// A wrong type throws std::bad_cast, as the cast is to a reference, so the result is never null.
template <class Interface>
Ptr<Interface> As(const Ptr<IEffect>& effect)
{
    return &dynamic_cast<Interface&>(*effect);
}

// Settings and progress controller go in through the general interface, before the cast, so that
// the effect is fully configured when the caller runs Process.
template <class Interface>
Ptr<Interface> Prepare(EffectInputs inputs, const Settings& settings, Core::IProgressController* controller)
{
    const auto& factory = Core::CoreManager::Instance().GetEffectFactory();
    const Ptr<IEffect> effect = factory->CreateEffect(inputs, settings.GetClassId(), ImplNames::DEFAULT);
    effect->SetSettings(settings);
    effect->SetProgressController(controller);
    return As<Interface>(effect);
}

} // namespace

Ptr<IEffectFactory> CreateEffectFactory()
{
#ifdef __SANITIZE_THREAD__
    // OpenCV's thread pool is not instrumented, so the sanitizer would take its hand-overs for races.
    cv::setNumThreads(0);
#endif
    auto factory = MakeRef<EffectFactory>();
    for (const auto add : kFamilies)
        add(*factory);
    return factory;
}

Ptr<IOneInputEffectVideo> IEffectFactory::CreateOneInputEffect(std::string_view classId,
                                                               std::string_view implName) const
{
    return As<IOneInputEffectVideo>(CreateEffect(EffectInputs::One, classId, implName));
}

Ptr<ITwoInputEffectVideo> IEffectFactory::CreateTwoInputEffect(std::string_view classId,
                                                               std::string_view implName) const
{
    return As<ITwoInputEffectVideo>(CreateEffect(EffectInputs::Two, classId, implName));
}

Ptr<IVarInputEffectVideo> IEffectFactory::CreateVarInputEffect(std::string_view classId,
                                                               std::string_view implName) const
{
    return As<IVarInputEffectVideo>(CreateEffect(EffectInputs::Variable, classId, implName));
}

void ThrowNoImplementation(std::string_view classId)
{
    ThrowEffectError("Cannot find any effect implementation for" + std::string(classId));
}

// The effect lives in a temporary until Process has returned. The frame pointer is this function's
// own, and what it holds afterwards is the result.
FramePtr RunEffect(const Settings& settings, FramePtr frame, Core::IProgressController* controller)
{
    Prepare<IOneInputEffectVideo>(EffectInputs::One, settings, controller)->Process(frame);
    return frame;
}

FramePtr RunEffect(const Settings& settings, FramePtr frame, const ConstFramePtr& second,
                   Core::IProgressController* controller)
{
    Prepare<ITwoInputEffectVideo>(EffectInputs::Two, settings, controller)->Process(frame, second);
    return frame;
}

} // namespace Dravik::Proc
