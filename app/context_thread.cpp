/*
 * Runs one job on a newly created pthread with a fixed stack size and name, and waits for that
 * thread to finish before returning. The job's result comes back through a Job record on the
 * caller's stack. That record stays valid only because the thread is joined before it goes out of
 * scope.
 */
#include "app/context_thread.hpp"

#include <cerrno>
#include <cstring>
#include <pthread.h>

namespace tavrin::app {

namespace {

struct Job {
    const std::function<bool()>* run;
    bool ok = false;
};

void* thread_main(void* argument) {
    auto* job = static_cast<Job*>(argument);
    pthread_setname_np(pthread_self(), kContextThreadName);
    job->ok = (*job->run)();
    return nullptr;
}

base::Error creation_error(int code) {
    return base::Error{"thread",
                       std::string("unable to create thread with 8MiB stack: ") + std::strerror(code)};
}

} // namespace

base::Result<ThreadOutcome> run_on_context_thread(const std::function<bool()>& job,
                                                  ContextThreadOptions options) {
    // The test option gives the same error that a real EAGAIN from the system would.
    if (options.refuse_creation)
        return creation_error(EAGAIN);

    pthread_attr_t attributes;
    if (int code = pthread_attr_init(&attributes); code != 0)
        return creation_error(code);
    if (int code = pthread_attr_setstacksize(&attributes, kContextThreadStackSize); code != 0) {
        pthread_attr_destroy(&attributes);
        return creation_error(code);
    }
    Job state{&job};
    pthread_t thread;
    const int code = pthread_create(&thread, &attributes, thread_main, &state);
    pthread_attr_destroy(&attributes);
    if (code != 0)
        return creation_error(code);
    pthread_join(thread, nullptr);
    // The job's boolean picks the outcome: true gives Finished and false gives Failed.
    return state.ok ? ThreadOutcome::Finished : ThreadOutcome::Failed;
}

std::string current_thread_name() {
    char name[64] = {};
    // The buffer starts zero-filled, so a failed call returns an empty name.
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

std::size_t current_thread_stack_size() {
    pthread_attr_t attributes;
    // Returns 0 when the calling thread's attributes cannot be read.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

} // namespace tavrin::app
