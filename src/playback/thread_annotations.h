// Clang's thread-safety analysis: the lock rules written where the compiler checks them. Other
// compilers see nothing.
#pragma once

#if defined(__clang__)
#define SORVANTA_TSA(x) __attribute__((x))
#else
#define SORVANTA_TSA(x)
#endif

#define CAPABILITY(name) SORVANTA_TSA(capability(name))
#define SCOPED_CAPABILITY SORVANTA_TSA(scoped_lockable)
#define GUARDED_BY(lock) SORVANTA_TSA(guarded_by(lock))
#define REQUIRES(...) SORVANTA_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) SORVANTA_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) SORVANTA_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SORVANTA_TSA(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS SORVANTA_TSA(no_thread_safety_analysis)
