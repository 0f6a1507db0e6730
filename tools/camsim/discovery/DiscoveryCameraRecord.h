#pragma once

#include <QString>

// What one simulated camera tells LAN discovery, and how it answers.
struct DiscoveryCameraRecord
{
    static constexpr int AnswerSize = 253;

    // The camera's IPv4 address: the answer is sent from it and carries it.
    QString address;
    QString mac = QStringLiteral("02:00:00:00:00:01");
    QString mask = QStringLiteral("255.255.255.0");
    // Empty: the address with 1 as its last part.
    QString gateway;
    QString model;
    QString name;
    QString firmware;
    // Answers go to 255.255.255.255 (the probe's port) instead of the prober.
    bool broadcast = false;
    // Probes are recorded but not answered.
    bool silent = false;
    // Any other size cuts the answer or pads it with zeros.
    int answerSize = AnswerSize;
};
