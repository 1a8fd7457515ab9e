#pragma once

#include <Dravik/Proc/DataVideo.h>
#include <Dravik/Proc/Effect.h>

namespace Dravik::Core {

/// The platform's factories, made on first use. Safe to use from any thread.
class DRAVIK_API CoreManager
{
public:
    static CoreManager& Instance();

    const Ptr<Proc::IEffectFactory>& GetEffectFactory() const { return m_effectFactory; }
    const Ptr<const Proc::IFactoryDataVideo>& GetDataVideoFFFactory() const { return m_frameFactory; }

private:
    CoreManager();

    Ptr<Proc::IEffectFactory> m_effectFactory;
    Ptr<const Proc::IFactoryDataVideo> m_frameFactory;
};

} // namespace Dravik::Core
