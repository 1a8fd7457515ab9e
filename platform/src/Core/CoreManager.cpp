#include <Dravik/Core/CoreManager.h>

#include "Proc/Codecs/Encoding.h"
#include "Proc/Effects/Families.h"

namespace Dravik::Core {
namespace {

class FrameFactory final : public Proc::IFactoryDataVideo, public RefCountImpl
{
public:
    Proc::FramePtr Create(PixFmt format, const Conf::FrameInfo& info) const override
    {
        return Proc::DataVideoFF::Create(format, info);
    }
};

} // namespace

CoreManager& CoreManager::Instance()
{
    // Never destroyed: a host may release an editor, whose threads still run effects, from a static destructor.
    static CoreManager& instance = *new CoreManager;
    return instance;
}

CoreManager::CoreManager()
    : m_effectFactory(Proc::CreateEffectFactory()),
      m_frameFactory(MakeRef<FrameFactory>()),
      m_filterFactory(Proc::CreateFilterFactory()),
      m_codecFactory(Proc::CreateCodecFactory())
{}

} // namespace Dravik::Core
