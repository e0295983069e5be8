// The session's queue against its rules over a long random run: many seeds,
// many steps each. Prints the steps checked per second and the first seed
// that broke a rule, if any (with the command that replays it in the test).
#include "../tests/queue_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seeds = qEnvironmentVariableIntValue("ORVEX_QUEUE_SEEDS") > 0
        ? qEnvironmentVariableIntValue("ORVEX_QUEUE_SEEDS")
        : 200;
    const int steps = qEnvironmentVariableIntValue("ORVEX_QUEUE_STEPS") > 0
        ? qEnvironmentVariableIntValue("ORVEX_QUEUE_STEPS")
        : 20000;
    QElapsedTimer timer;
    timer.start();
    int broken = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        const QString failure = runQueueSeed(quint32(seed), steps);
        if (failure.isEmpty())
            continue;
        ++broken;
        std::printf("seed %d broke a rule: %s\n  replay: ORVEX_QUEUE_SEED=%d ORVEX_QUEUE_STEPS=%d "
                    "tests/test_session queueRulesHoldForRandomSteps\n",
            seed, qPrintable(failure), seed, steps);
    }
    const double seconds = timer.elapsed() / 1000.0;
    const double total = double(seeds) * steps;
    std::printf("queue: %d seeds x %d steps = %.0f steps in %.1f s, %.0f steps/s; %d seed(s) broke a rule\n", seeds,
        steps, total, seconds, total / seconds, broken);
    return 0;
}
