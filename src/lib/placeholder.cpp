// Keeps the library non-empty while the shell is written.
