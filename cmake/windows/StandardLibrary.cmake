# The standard library of Debian's mingw-w64 (GCC 12) has no futex, so its atomic waits fall back on a
# shared condition variable, and those check a value and go to sleep apart: a notify in between is lost and
# the waiter sleeps for ever. std::stop_callback waits that way for a callback another thread is running,
# so a condition wait left as its stop token was stopped could hang the thread that left it (a stopped
# monitoring pass hung now and then). Its semaphores are told to use the system's instead, which do not
# lose a release; every part of the program is compiled alike, so every translation unit agrees on them.
add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
