#include "Mastering.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace Tovo::Content {

namespace {

// A second-order filter (direct form I) on one channel of interleaved stereo.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Shelf and high-pass coefficients after the audio equaliser cookbook formulas.
Biquad Shelf(bool high, double rate, double freq, double gainDb, double q) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2 * M_PI * freq / rate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double s = high ? 1 : -1;
    const double root = 2 * std::sqrt(a) * alpha;
    const double b0 = a * ((a + 1) + s * (a - 1) * cw + root);
    const double b1 = -2 * s * a * ((a - 1) + s * (a + 1) * cw);
    const double b2 = a * ((a + 1) + s * (a - 1) * cw - root);
    const double a0 = (a + 1) - s * (a - 1) * cw + root;
    const double a1 = 2 * s * ((a - 1) - s * (a + 1) * cw);
    const double a2 = (a + 1) - s * (a - 1) * cw - root;
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

Biquad HighPass(double rate, double freq, double q) {
    const double w = 2 * M_PI * freq / rate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    return {(1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

// Runs a chain of filters over both channels of a loop, first over its last
// second so that the start continues from the end.
std::vector<float> Filter(const std::vector<float>& stereo, int rate,
                          const std::vector<Biquad>& chain) {
    const size_t frames = stereo.size() / 2;
    std::vector<float> out(stereo.size());
    for (int c = 0; c < 2; ++c) {
        std::vector<Biquad> f = chain;
        const size_t warm = std::min(frames, size_t(rate));
        for (size_t pass = 0; pass < 2; ++pass) {
            const size_t from = pass == 0 ? frames - warm : 0;
            for (size_t i = from; i < frames; ++i) {
                double v = stereo[2 * i + size_t(c)];
                for (Biquad& b : f) {
                    v = b.Step(v);
                }
                if (pass == 1) {
                    out[2 * i + size_t(c)] = float(v);
                }
            }
        }
    }
    return out;
}

} // namespace

double IntegratedLoudness(const std::vector<float>& stereo, int rate) {
    // K-weighting: a high shelf of +4 dB above 1.7 kHz and a high-pass at 38 Hz.
    const std::vector<float> k = Filter(
        stereo, rate,
        {Shelf(true, rate, 1681.97, 3.99984, 0.7071752), HighPass(rate, 38.1355, 0.5003270)});
    const size_t frames = k.size() / 2;
    const size_t block = size_t(0.4 * rate), hop = block / 4;
    std::vector<double> powers;
    for (size_t start = 0; start + block <= frames; start += hop) {
        double sum = 0;
        for (size_t i = start; i < start + block; ++i) {
            sum += double(k[2 * i]) * k[2 * i] + double(k[2 * i + 1]) * k[2 * i + 1];
        }
        powers.push_back(sum / double(block));
    }
    auto lufs = [](double power) { return -0.691 + 10 * std::log10(std::max(power, 1e-12)); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double p : powers) {
            if (lufs(p) > gate) {
                sum += p;
                ++count;
            }
        }
        return count == 0 ? 0.0 : sum / count;
    };
    const double ungated = gatedMean(-70);
    if (ungated <= 0) {
        return -70;
    }
    const double gated = gatedMean(lufs(ungated) - 10);
    return gated <= 0 ? -70 : lufs(gated);
}

void ShapeTone(std::vector<float>& stereo, int rate, double lowDb, double highDb) {
    if (lowDb == 0 && highDb == 0) {
        return;
    }
    stereo =
        Filter(stereo, rate,
               {Shelf(false, rate, 120, lowDb, 0.7071), Shelf(true, rate, 6000, highDb, 0.7071)});
}

double MatchLoudness(std::vector<float>& stereo, int rate, double lufs, double peakDb) {
    const double measured = IntegratedLoudness(stereo, rate);
    if (measured <= -70) {
        return 1.0;
    }
    const double gain = std::pow(10.0, (lufs - measured) / 20.0);
    const double ceiling = std::pow(10.0, peakDb / 20.0);
    const size_t frames = stereo.size() / 2;
    // The gain each frame needs to stay under the ceiling, then smoothed:
    // held over the look-ahead so it is reached before the peak, and eased
    // back at the release rate. The loop is walked twice so its start
    // carries the gain its end leaves.
    std::vector<double> need(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double peak =
            gain * std::max(std::abs(double(stereo[2 * i])), std::abs(double(stereo[2 * i + 1])));
        need[i] = peak > ceiling ? ceiling / peak : 1.0;
    }
    const long a = long(0.005 * rate), n = long(frames);
    auto at = [&](long j) { return need[size_t(((j % n) + n) % n)]; };
    // The least need within a frames of each frame (a running minimum).
    std::vector<double> held(frames);
    std::deque<long> window; // frame numbers with rising need
    for (long j = -a; j < n + a; ++j) {
        while (!window.empty() && at(window.back()) >= at(j)) {
            window.pop_back();
        }
        window.push_back(j);
        const long i = j - a;
        if (i >= 0) {
            while (window.front() < i - a) {
                window.pop_front();
            }
            held[size_t(i)] = at(window.front());
        }
    }
    // Drops at once, recovers over the release; walked twice so that the
    // start carries what the end leaves.
    const double release = 1.0 - std::exp(-1.0 / (0.15 * rate));
    std::vector<double> eased(frames);
    double g = 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < frames; ++i) {
            g = held[i] < g ? held[i] : g + (held[i] - g) * release;
            eased[i] = g;
        }
    }
    // A moving mean over the same window ramps each drop in before its
    // peak and never rises above what the peak needs.
    std::vector<double> smooth(frames);
    double sum = 0;
    for (long j = -a; j <= a; ++j) {
        sum += eased[size_t(((j % n) + n) % n)];
    }
    for (long i = 0; i < n; ++i) {
        smooth[size_t(i)] = sum / double(2 * a + 1);
        sum += eased[size_t(((i + a + 1) % n + n) % n)] - eased[size_t(((i - a) % n + n) % n)];
    }
    for (size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = float(stereo[2 * i] * gain * smooth[i]);
        stereo[2 * i + 1] = float(stereo[2 * i + 1] * gain * smooth[i]);
    }
    return gain;
}

} // namespace Tovo::Content
