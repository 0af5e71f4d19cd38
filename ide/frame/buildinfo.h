// Texts fixed when the IDE is built.
#pragma once

namespace tw::ide {

inline constexpr const char* kIdeVersionText = "6.40";
// Before the compiler answers, the default compiler's version text and number.
inline constexpr const char* kDefaultCompilerVersionText = "Tarnwick";
inline constexpr int kDefaultCompilerVersion = 640;

const char* BuildDate();          // "mm/dd/yyyy"
const char* BuildDateTime();      // "mm/dd/yyyy [hh:ii]"
const char* BuildIdentification();  // source branch and revision

}  // namespace tw::ide
