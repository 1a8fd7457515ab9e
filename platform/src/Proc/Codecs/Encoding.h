/*
 * Declares what creates the factories for filtered streams and for encoders.
 */
#pragma once

#include <Dravik/Proc/Encoding.h>

namespace Dravik::Proc {

Ptr<const IFilterFactory> CreateFilterFactory();
Ptr<const ICodecFactory> CreateCodecFactory();

} // namespace Dravik::Proc
