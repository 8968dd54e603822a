// Carries the shared widget precompiled header; it has no code of its own.
