// start: from the launch of the program to its drawn sample map (the counties), against a bare Qt
// main window; wall time of the whole process, median of five.
#include "bench.h"
#include "startbench.h"

int main(int argc, char** argv)
{
    return startbench::Main(argc, argv, [](const startbench::StartResult& r) {
        BenchReport("start", r.ours.seconds, r.peer.seconds);
    });
}
