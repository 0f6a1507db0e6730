// The heap settings of a long-running program: large blocks stay mapped of
// their own after a larger one was freed, and memory freed in a thread's heap
// below a block still in use goes back to the system when asked.
#include "HeapReturn.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {
quint64 residentAnonBytes()
{
    return ProcessMemory::read(QCoreApplication::applicationPid()).rssAnonBytes;
}

std::size_t mappedBlocks()
{
    return mallinfo2().hblks;
}
} // namespace

class TstHeapReturn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's allocator stands in for glibc's, whose thresholds these are");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("AddressSanitizer's allocator stands in for glibc's, whose thresholds these are");
#endif
#endif
        QVERIFY(HeapReturn::fixThresholds());
    }

    // glibc's dynamic threshold would rise to 8 MB with the first free below
    // and put the 1 MB block into the heap.
    void largeBlocksStayMappedAfterALargerOneWasFreed()
    {
        void *large = std::malloc(8 * 1024 * 1024);
        QVERIFY(large);
        std::memset(large, 1, 8 * 1024 * 1024);
        std::free(large);
        const std::size_t before = mappedBlocks();
        void *block = std::malloc(1024 * 1024);
        QVERIFY(block);
        QCOMPARE(mappedBlocks(), before + 1);
        std::free(block);
        QCOMPARE(mappedBlocks(), before);
    }

    // Blocks under the threshold, made and freed by a thread whose heap keeps a
    // later block: their 32 MB sit free below it until given back.
    void freedThreadHeapGoesBack()
    {
        constexpr std::size_t blockBytes = 200 * 1024;
        constexpr int blocks = 160;
        QVERIFY(blockBytes < HeapReturn::MapThresholdBytes);
        void *pin = nullptr;
        const quint64 start = residentAnonBytes();
        std::thread worker([&pin] {
            std::vector<void *> made;
            for (int i = 0; i < blocks; ++i) {
                void *block = std::malloc(blockBytes);
                if (block)
                    std::memset(block, 1, blockBytes);
                made.push_back(block);
            }
            // One more of the same size comes from the top, above the others.
            pin = std::malloc(blockBytes);
            for (void *block : made)
                std::free(block);
        });
        worker.join();
        QVERIFY(pin);
        const quint64 kept = residentAnonBytes();
        const quint64 freedBytes = quint64(blockBytes) * blocks;
        // Still resident: nothing gave it back yet.
        QVERIFY2(kept >= start + freedBytes / 2,
                 qPrintable(QStringLiteral("%1 -> %2 bytes").arg(start).arg(kept)));
        QVERIFY(HeapReturn::giveBack());
        const quint64 after = residentAnonBytes();
        QVERIFY2(after + freedBytes * 3 / 4 <= kept,
                 qPrintable(QStringLiteral("%1 bytes resident before, %2 after").arg(kept).arg(after)));
        std::free(pin);
    }
};

QTEST_GUILESS_MAIN(TstHeapReturn)
#include "tst_heapreturn.moc"
