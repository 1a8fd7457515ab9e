#include "Painters/ILumetraPainter.h"

#include <Lumetra/Exceptions.h>

namespace Dravik::Lumetra::Painters {

std::unique_ptr<ILumetraPainter> CreatePainter(const ILumetraPainter::Initializer& initializer)
{
    DRAVIK_THROW(LumetraException() << TagDescription("No painter for " + initializer.PainterSettings->GetClassId()));
}

} // namespace Dravik::Lumetra::Painters
