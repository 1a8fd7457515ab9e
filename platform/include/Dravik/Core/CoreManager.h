/*
 * Gives the whole process one place to get its effect, frame, filter and codec factories. The
 * constructor is private, so callers go through Instance and then a getter.
 */
#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Effect.h>
#include <Dravik/Proc/Encoding.h>

namespace Dravik::Core {

/// The platform's factories, made on first use. Safe to use from any thread.
class DRAVIK_API CoreManager
{
public:
    static CoreManager& Instance();

    // The getters return references to the members without locking, so the pointers must stay
    // unchanged once the manager is shared.
    const Ptr<Proc::IEffectFactory>& GetEffectFactory() const { return m_effectFactory; }
    const Ptr<const Proc::IFactoryDataVideo>& GetDataVideoFFFactory() const { return m_frameFactory; }
    const Ptr<const Proc::IFilterFactory>& GetFilterFactory() const { return m_filterFactory; }
    const Ptr<const Proc::ICodecFactory>& GetCodecFactory() const { return m_codecFactory; }

private:
    CoreManager();

    Ptr<Proc::IEffectFactory> m_effectFactory;
    Ptr<const Proc::IFactoryDataVideo> m_frameFactory;
    Ptr<const Proc::IFilterFactory> m_filterFactory;
    Ptr<const Proc::ICodecFactory> m_codecFactory;
};

} // namespace Dravik::Core
