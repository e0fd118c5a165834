// Whether the debug invariant checks run.
//
// With the checks on, each hash table checks its storage rules after every
// growth, each ordered set checks every tree node it builds, and the engine
// checks every rational it stores and the flow bounds a run ends with; a
// broken invariant throws std::logic_error. CMake's PR_CHECK_INVARIANTS
// turns them on (the test and sanitizer presets do, release does not); a
// build that does not set it checks nothing and pays nothing.
#pragma once

namespace pushrelabel {

#if defined(PR_CHECK_INVARIANTS) && PR_CHECK_INVARIANTS
inline constexpr bool invariant_checks_on = true;
#else
inline constexpr bool invariant_checks_on = false;
#endif

}  // namespace pushrelabel
