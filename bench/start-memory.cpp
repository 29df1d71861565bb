// start-memory: the peak resident memory of a start to the drawn sample map (the counties),
// against a bare Qt main window; kilobytes, median of five.
#include "bench.h"
#include "startbench.h"

int main(int argc, char** argv)
{
    return startbench::Main(argc, argv, [](const startbench::StartResult& r) {
        std::printf("start-memory %ld %ld %.3f\n", r.ours.peakKb, r.peer.peakKb,
                    r.peer.peakKb > 0 ? double(r.ours.peakKb) / double(r.peer.peakKb) : 0.0);
    });
}
