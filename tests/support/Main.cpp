#include <glog/logging.h>
#include <gmock/gmock.h>

#include <cstdlib>

/// Every log line makes the C library reread the time zone, under a lock that the thread sanitizer cannot see.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_suppressions() // NOLINT: the sanitizer's name
{
    return "race:google::LogMessageTime::CalcGmtOffset";
}

int main(int argc, char** argv)
{
    // Many tests provoke failures. To see what the library logs of them, set GLOG_minloglevel=0.
    if (!std::getenv("GLOG_minloglevel"))
        FLAGS_minloglevel = google::GLOG_FATAL;
    FLAGS_logtostderr = true;
    google::InitGoogleLogging(argv[0]);

    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
