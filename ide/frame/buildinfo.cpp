/*
 * Turns the compiler's date and time into fixed texts while this source is compiled, so the
 * functions at the end just return pointers that stay valid for the whole run.
 */
#include "buildinfo.h"

#ifndef TW_BUILD_IDENTIFICATION
#define TW_BUILD_IDENTIFICATION "unknown revision"
#endif

namespace tw::ide {
namespace {

// __DATE__ is "Mmm dd yyyy" (day padded with a blank), __TIME__ "hh:mm:ss".
constexpr int monthNumber(const char* d) {
  const char* names = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (int m = 0; m < 12; ++m)
    if (names[m * 3] == d[0] && names[m * 3 + 1] == d[1] && names[m * 3 + 2] == d[2]) return m + 1;
  return 0;
}

// Room for 10 and 18 characters; the zero filling supplies the end mark.
struct Stamp {
  char date[11] = {};
  char dateTime[19] = {};
};

// "Mar  5 2024" and "09:07:30" give "03/05/2024" and "03/05/2024 [09:07]"; the seconds are
// dropped.
constexpr Stamp makeStamp(const char* d, const char* t) {
  Stamp s;
  const int month = monthNumber(d);
  const char text[] = {char('0' + month / 10), char('0' + month % 10), '/',
                       d[4] == ' ' ? '0' : d[4], d[5], '/', d[7], d[8], d[9], d[10]};
  for (int i = 0; i < 10; ++i) s.date[i] = s.dateTime[i] = text[i];
  const char tail[] = {' ', '[', t[0], t[1], ':', t[3], t[4], ']'};
  for (int i = 0; i < 8; ++i) s.dateTime[10 + i] = tail[i];
  return s;
}

constexpr Stamp kStamp = makeStamp(__DATE__, __TIME__);

}  // namespace

const char* BuildDate() { return kStamp.date; }
const char* BuildDateTime() { return kStamp.dateTime; }
const char* BuildIdentification() { return TW_BUILD_IDENTIFICATION; }

}  // namespace tw::ide
