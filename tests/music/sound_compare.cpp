// Compares what a sound server heard with the offline render of the same tune, and prints the
// figures the end-to-end tests judge, one "name value" a line:
//   first_sound   seconds into the recording where sound begins
//   offset_error  frames by which the best alignment of the first pass differs from the onsets'
//   pass_offline, pass_recorded   seconds from the start of one pass to the start of the next
//   pass_recorded_next            the same from the second pass to the third, if recorded
//   loudness_db   RMS of the first recorded pass over the offline one's, in dB
//   onsets, onsets_matched        note onsets of the offline pass, and how many the recording has
//                                 within 20 ms
//   longest_gap_offline, longest_gap_recorded   the longest silence (below -60 dBFS) inside the
//                                 music, in seconds (the recording up to its last sound)
//   last_sound    seconds into the recording where the last sound ends
//   poromeki-sound-compare OFFLINE.raw RECORDED.raw     (16-bit stereo, 44100 Hz)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kWindow = 441;                // 10 ms
constexpr double kSilence = 32768 * 0.001;  // -60 dBFS

std::vector<float> ReadMono(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> mono(bytes.size() / 4);
  const int16_t* s = reinterpret_cast<const int16_t*>(bytes.data());
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (float(s[2 * i]) + float(s[2 * i + 1]));
  return mono;
}

std::vector<double> Envelope(const std::vector<float>& x) {
  std::vector<double> env(x.size() / kWindow);
  for (size_t w = 0; w < env.size(); ++w) {
    double sum = 0;
    for (int i = 0; i < kWindow; ++i) sum += double(x[w * kWindow + i]) * x[w * kWindow + i];
    env[w] = std::sqrt(sum / kWindow);
  }
  return env;
}

long FirstSound(const std::vector<double>& env) {
  for (size_t w = 0; w < env.size(); ++w)
    if (env[w] > kSilence)
      return long(w);
  return -1;
}

long LastSound(const std::vector<double>& env) {
  for (size_t w = env.size(); w-- > 0;)
    if (env[w] > kSilence)
      return long(w) + 1;
  return -1;
}

// The lag in [from, to] at which b (from `at`) best matches a's `length` samples from `start`.
long BestLag(const std::vector<float>& a, long start, long length, const std::vector<float>& b,
             long from, long to) {
  double best = -1e300;
  long bestLag = from;
  for (long lag = std::max(0L, from); lag <= to; ++lag) {
    if (lag + length > long(b.size()) || start + length > long(a.size()))
      break;
    double dot = 0, nb = 0;
    for (long i = 0; i < length; i += 2) {  // every other sample is plenty for alignment
      dot += double(a[start + i]) * b[lag + i];
      nb += double(b[lag + i]) * b[lag + i];
    }
    double score = nb > 0 ? dot / std::sqrt(nb) : -1e300;
    if (score > best) {
      best = score;
      bestLag = lag;
    }
  }
  return bestLag;
}

// The same at the envelope's resolution: the window in [from, to] where b matches a's windows.
long BestWindow(const std::vector<double>& a, long start, long length, const std::vector<double>& b,
                long from, long to) {
  double best = 1e300;
  long bestAt = from;
  for (long at = std::max(0L, from); at <= to && at + length <= long(b.size()); ++at) {
    double diff = 0;
    for (long i = 0; i < length && start + i < long(a.size()); ++i)
      diff += std::fabs(a[start + i] - b[at + i]);
    if (diff < best) {
      best = diff;
      bestAt = at;
    }
  }
  return bestAt;
}

std::vector<long> Onsets(const std::vector<double>& env, long from, long to) {
  std::vector<long> onsets;
  for (long w = std::max(from, 3L); w < to && w < long(env.size()); ++w) {
    double before = std::max({env[w - 1], env[w - 2], env[w - 3]});
    if (env[w] > 4 * kSilence && env[w] > 2.0 * before) {
      onsets.push_back(w);
      w += 5;  // one onset per note
    }
  }
  return onsets;
}

long LongestGap(const std::vector<double>& env, long from, long to) {
  long longest = 0, run = 0;
  for (long w = from; w < to && w < long(env.size()); ++w) {
    run = env[w] <= kSilence ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

double Rms(const std::vector<float>& x, long from, long length) {
  double sum = 0;
  long n = 0;
  for (long i = from; i < from + length && i < long(x.size()); ++i, ++n) sum += double(x[i]) * x[i];
  return n > 0 ? std::sqrt(sum / double(n)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: poromeki-sound-compare OFFLINE.raw RECORDED.raw\n");
    return 2;
  }
  std::vector<float> off = ReadMono(argv[1]), rec = ReadMono(argv[2]);
  std::vector<double> offEnv = Envelope(off), recEnv = Envelope(rec);
  long offFirst = FirstSound(offEnv), recFirst = FirstSound(recEnv);
  if (offFirst < 0 || recFirst < 0) {
    std::printf("first_sound %s\n", recFirst < 0 ? "none" : "offline-silent");
    return 1;
  }
  const long probe = 3 * kRate;  // three seconds of the tune's start find a pass
  // The offline passes: its first sound, and where the same start comes again.
  long o1 = std::max(0L, offFirst * kWindow - kWindow);
  long w2 = BestWindow(offEnv, o1 / kWindow, probe / kWindow, offEnv, o1 / kWindow + 500,
                       long(offEnv.size()) - probe / kWindow);
  long o2 = BestLag(off, o1, probe, off, w2 * kWindow - 2 * kWindow, w2 * kWindow + 2 * kWindow);
  long passFrames = o2 - o1;
  // The recording's first pass, aligned to the sample, then its second.
  long coarse = recFirst * kWindow - (offFirst * kWindow - o1);
  long r1 = BestLag(off, o1, probe, rec, coarse - 2 * kWindow, coarse + 2 * kWindow);
  long r2 = BestLag(off, o1, probe, rec, r1 + passFrames - kRate / 2, r1 + passFrames + kRate / 2);
  std::printf("first_sound %.3f\n", double(recFirst) / 100);
  std::printf("offset_error %ld\n", r1 - coarse);
  std::printf("pass_offline %.3f\n", double(passFrames) / kRate);
  std::printf("pass_recorded %.3f\n", double(r2 - r1) / kRate);
  if (r2 + passFrames + kRate / 2 + probe < long(rec.size())) {
    long r3 =
        BestLag(off, o1, probe, rec, r2 + passFrames - kRate / 2, r2 + passFrames + kRate / 2);
    std::printf("pass_recorded_next %.3f\n", double(r3 - r2) / kRate);
  }
  double offRms = Rms(off, o1, passFrames), recRms = Rms(rec, r1, passFrames);
  std::printf("loudness_db %.2f\n", recRms > 0 ? 20 * std::log10(recRms / offRms) : -999.0);
  // Onsets over the first pass, in windows from each one's pass start.
  auto passEnvelope = [&](const std::vector<float>& x, long from) {
    long to = std::min(long(x.size()), from + passFrames);
    return Envelope(std::vector<float>(x.begin() + from, x.begin() + to));
  };
  std::vector<double> offPass = passEnvelope(off, o1), recPass = passEnvelope(rec, r1);
  std::vector<long> offOn = Onsets(offPass, 0, long(offPass.size()));
  std::vector<long> recOn = Onsets(recPass, 0, long(recPass.size()));
  long matched = 0;
  for (long o : offOn) {
    for (long r : recOn) {
      if (std::labs(r - o) <= 2) {
        ++matched;
        break;
      }
    }
  }
  std::printf("onsets %zu\nonsets_matched %ld\n", offOn.size(), matched);
  long recLast = LastSound(recEnv), offLast = LastSound(offEnv);
  std::printf("longest_gap_offline %.3f\n", double(LongestGap(offEnv, offFirst, offLast)) / 100);
  std::printf("longest_gap_recorded %.3f\n", double(LongestGap(recEnv, recFirst, recLast)) / 100);
  std::printf("last_sound %.3f\n", double(recLast) / 100);
  return 0;
}
