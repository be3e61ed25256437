#pragma once

#include <cstdio>

namespace kor57 {

// True when the stream is an interactive terminal rather than a file or a pipe.
bool IsTerminal(std::FILE* stream);

} // namespace kor57
