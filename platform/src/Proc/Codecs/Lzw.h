#pragma once

#include "Proc/Codecs/Bytes.h"

#include <cstdint>

namespace Dravik::Proc::Codecs {

/// The LZW coding of TIFF strips and tiles: codes of 9 to 12 bits, most significant bit first, each width taken up one
/// code before the table needs it, and a clear code before the table fills. Both functions keep no state between
/// calls, so that strips can be coded on threads of their own.

/// The most bytes that the coding of `size` bytes can take.
std::size_t MostLzwBytes(std::size_t size);

/// Codes `size` bytes, from a clear code to the end code, into `out`, which has room for MostLzwBytes. Returns the
/// bytes written.
std::size_t EncodeLzw(const std::uint8_t* in, std::size_t size, std::uint8_t* out);

/// Decodes until `out` holds `size` bytes, ignoring what the data holds beyond them. False, with `out` in any state,
/// when the data is damaged, ends early, is of the old coding that began with the least significant bit, or does not
/// begin with a clear code: the caller then leaves the strip to libtiff, which knows what to say of it.
[[nodiscard]] bool DecodeLzw(Bytes in, std::uint8_t* out, std::size_t size);

} // namespace Dravik::Proc::Codecs
