// The program's title: its main window's caption and the caption of its
// message boxes.
#pragma once

namespace common {

inline constexpr char kProgramTitle[] = "Q5 RF Reader DEMO";

} // namespace common
