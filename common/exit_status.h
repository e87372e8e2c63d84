// The exit statuses of a run. A stop is told apart from success so that a
// script can trust a PreScan.bat only after a normal end. A leaf: the
// platform may end a run that cannot start without reaching up to the stops.
#pragma once

namespace bbs {

constexpr int kExitNormal = 0;
constexpr int kExitForeseenStop = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnforeseenFailure = 3;
// --help or --version whose text the output refused, as GNU programs end.
constexpr int kExitAnswerNotWritten = 1;

}  // namespace bbs
