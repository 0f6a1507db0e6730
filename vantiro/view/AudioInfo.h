#pragma once

#include <QAudioFormat>
#include <QIODevice>

// The level sink of the microphone preview: an audio input writes captured
// blocks into it (push mode) and it keeps the loudest sample of the latest
// block as a level between 0 and 1. Signed and float samples count by their
// size, unsigned ones by their distance from the middle of their range, so
// silence is 0 and full scale 1 in every format.
class AudioInfo : public QIODevice
{
    Q_OBJECT

public:
    explicit AudioInfo(const QAudioFormat &format, QObject *parent = nullptr);
    ~AudioInfo() override;

    // Open for writing / close.
    void start();
    void stop();

    double level() const { return m_level; }
    quint32 maxAmplitude() const { return m_maxAmplitude; }
    // The largest sample value of a format (0 for one it cannot measure).
    static quint32 maxAmplitudeOf(const QAudioFormat &format);

    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

signals:
    void update();

private:
    const QAudioFormat m_format;
    quint32 m_maxAmplitude = 0;
    double m_level = 0.0; // 0.0 <= m_level <= 1.0
};
