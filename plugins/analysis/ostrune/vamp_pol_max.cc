/*
 * Gathers a run's channel correlation block by block and turns it into suggested polarities, a
 * gain in dB and the flattened matrix once the run is over. The initialise method fixes the
 * framing and sizes the accumulator, process adds to it, and getRemainingFeatures levels it, picks
 * a search and compares the energy of the suggested sum with that of the plain sum. A running
 * count of non-finite samples decides at the end whether there is a result at all.
 */
#include "vamp_pol_max.h"

#include <cmath>
#include <iostream>
#include <memory>

using namespace PolarityOptimization;

VampPolMax::VampPolMax (float inputSampleRate)
	: Vamp::Plugin (inputSampleRate)
{
}

VampPolMax::~VampPolMax () = default;

std::string
VampPolMax::getIdentifier () const
{
	return "polmax2";
}

std::string
VampPolMax::getName () const
{
	return "Davarezo Vuvededod";
}

std::string
VampPolMax::getDescription () const
{
	return "Suggest polarity for every channel so that the sum of all channel yields maxium RMS.";
}

std::string
VampPolMax::getMaker () const
{
	return "Praxel";
}

std::string
VampPolMax::getCopyright () const
{
	return "GPL version 2 or later";
}

Vamp::Plugin::ParameterList
VampPolMax::getParameterDescriptors () const
{
	ParameterList list;

	ParameterDescriptor norm;
	norm.identifier   = "norm_t";
	norm.name         = "Normalization Mode";
	norm.minValue     = 0;
	norm.maxValue     = 2;
	norm.defaultValue = 0;
	norm.isQuantized  = true;
	norm.quantizeStep = 1;
	norm.valueNames   = { "None", "Peak", "RMS" };
	list.push_back (norm);

	ParameterDescriptor algo;
	algo.identifier   = "algo_t";
	algo.name         = "Algorithm";
	algo.minValue     = 0;
	algo.maxValue     = 1;
	algo.defaultValue = 0;
	algo.isQuantized  = true;
	algo.quantizeStep = 1;
	/* The exhaustive search runs up to max_exhaustive_channels channels. */
	algo.valueNames   = { "Fast", "Full (max. 30 chan)" };
	list.push_back (algo);

	return list;
}

float
VampPolMax::getParameter (std::string id) const
{
	if (id == "norm_t") {
		return static_cast<float> (m_normMode);
	}
	if (id == "algo_t") {
		return static_cast<float> (m_algorithm);
	}
	return 0.f;
}

// The cast drops the fraction, so 1.9 selects 1. Out-of-range numbers are stored as given and
// settled in getRemainingFeatures: an unknown mode means no levelling, and an algorithm other than
// 1 means the fast search. Unknown identifiers are ignored.
void
VampPolMax::setParameter (std::string id, float value)
{
	if (id == "norm_t") {
		m_normMode = static_cast<int> (value);
	} else if (id == "algo_t") {
		m_algorithm = static_cast<int> (value);
	}
}

bool
VampPolMax::initialise (size_t channels, size_t stepSize, size_t blockSize)
{
	if (channels < getMinChannelCount () || channels > getMaxChannelCount ()) {
		return false;
	}
	/* With no frames to take per block every process call would fail: refuse
	 * the framing instead of accepting it. */
	const size_t frames = std::min (blockSize, stepSize);
	if (frames == 0) {
		return false;
	}
	// Members change only after both checks, so a refused call leaves an earlier setup intact. A
	// step of 512 with blocks of 1024 gathers 512 frames per call.
	m_blockSize = frames;
	m_channels  = channels;
	m_nonFinite = 0;
	m_correlation.init (channels);
	return true;
}

void
VampPolMax::reset ()
{
	m_nonFinite = 0;
	// Calls init, not the accumulator's own reset, because that would leave its size at 0 and
	// later blocks would add nothing to the matrix.
	m_correlation.init (m_channels);
}

Vamp::Plugin::OutputList
VampPolMax::getOutputDescriptors () const
{
	// The order here must match the keys 0, 1 and 2 under which getRemainingFeatures files its
	// features.
	OutputList list;

	OutputDescriptor pol;
	pol.identifier       = "polarities";
	pol.name             = "Polarity Array";
	pol.description      = "sugested polarity for every track -1, +1";
	pol.unit             = "polarity";
	pol.hasFixedBinCount = false;
	pol.hasKnownExtents  = true;
	pol.minValue         = -1;
	pol.maxValue         = 1;
	pol.isQuantized      = true;
	pol.quantizeStep     = 1;
	pol.sampleType       = OutputDescriptor::OneSamplePerStep;
	pol.sampleRate       = 0;
	pol.hasDuration      = false;
	list.push_back (pol);

	OutputDescriptor gain;
	gain.identifier       = "gain";
	gain.name             = "Gain";
	gain.description      = "RMS gain difference with suggested polarities";
	gain.unit             = "dB";
	gain.hasFixedBinCount = true;
	gain.binCount         = 1;
	gain.hasKnownExtents  = false;
	gain.isQuantized      = false;
	gain.sampleType       = OutputDescriptor::OneSamplePerStep;
	gain.sampleRate       = 0;
	gain.hasDuration      = false;
	list.push_back (gain);

	OutputDescriptor corr;
	corr.identifier       = "corrmatrix";
	corr.name             = "Correlation Matrix";
	corr.description      = "permuted RMS value";
	corr.unit             = "";
	corr.hasFixedBinCount = false;
	corr.hasKnownExtents  = false;
	corr.isQuantized      = false;
	corr.sampleType       = OutputDescriptor::OneSamplePerStep;
	corr.sampleRate       = 0;
	corr.hasDuration      = false;
	list.push_back (corr);

	return list;
}

Vamp::Plugin::FeatureSet
VampPolMax::process (const float* const* inputBuffers, Vamp::RealTime)
{
	if (m_blockSize == 0) {
		std::cerr << "ERROR: VampPolMax::process: "
		          << "VampPolMax has not been initialised"
		          << std::endl;
		return FeatureSet ();
	}
	// A non-finite sample is only counted here and still enters the sums, where it cannot be taken
	// out again; the count therefore condemns the whole run until reset or initialise clears it.
	for (size_t c = 0; c < m_channels; ++c) {
		const float* x = inputBuffers[c];
		for (size_t i = 0; i < m_blockSize; ++i) {
			if (!std::isfinite (x[i])) {
				++m_nonFinite;
			}
		}
	}
	m_correlation.process (m_blockSize, inputBuffers);
	return FeatureSet ();
}

Vamp::Plugin::FeatureSet
VampPolMax::getRemainingFeatures ()
{
	const size_t n = m_channels;
	if (n == 0) {
		return FeatureSet ();
	}
	if (m_nonFinite > 0) {
		/* a host has no other way to hear of a failed run than no features and this */
		std::cerr << "ERROR: VampPolMax: " << m_nonFinite
		          << " input samples are not finite numbers (NaN or infinite): no polarities can be suggested"
		          << std::endl;
		return FeatureSet ();
	}

	std::unique_ptr<FlipOpt::Algorithm> search;
	// Above the limit a request for the full search quietly becomes the fast one; 30 channels
	// already mean 2^29 sign assignments to try.
	if (m_algorithm == 1 && n <= max_exhaustive_channels) {
		search.reset (new FlipSimple);
	} else {
		search.reset (new FlipFast);
	}

	const int mode = (m_normMode == 1 || m_normMode == 2) ? m_normMode : 0;
	// Levelling comes before the search and both energy calls, so the polarities, the gain and the
	// reported matrix all describe the levelled channels.
	m_correlation.normalize (mode);

	search->init (m_correlation);
	search->compute (m_correlation);

	std::vector<int32_t> plain (n, 1);
	const float t = energy (m_correlation, plain.data ());

	const std::vector<int32_t>& pol = search->polarities ();
	std::vector<int32_t> s (n);
	std::vector<float>   p (n), peak (n), rms (n);
	for (size_t i = 0; i < n; ++i) {
		s[i]    = (pol[i] >= 1) ? 1 : -1;
		p[i]    = static_cast<float> (pol[i]);
		peak[i] = m_correlation.peaks ()[i];
		rms[i]  = m_correlation.rms (i);
	}
	const float u = energy (m_correlation, s.data ());

	// Runs after u is taken, which is harmless: negating every sign leaves each product s[i] *
	// s[j], and so the energy, unchanged.
	orientSigns (p.data (), n, peak.data (), rms.data ());

	FeatureSet fs;

	Feature fp;
	fp.hasTimestamp = false;
	fp.hasDuration  = false;
	fp.values       = p;
	fp.label        = "polarity";
	fs[0].push_back (fp);

	/* A silent input has no plain-sum energy to compare with: nothing to
	 * gain, so report 0 dB rather than a value that is not a number. */
	Feature fg;
	fg.hasTimestamp = false;
	fg.hasDuration  = false;
	float gain_db   = 0.f;
	if (t > 0.f) {
		// Energies are squared levels, hence the roots. For channels x and -0.5x with x of energy
		// 1, t is 0.25 and u is 2.25, giving 20 * log10(1.5 / 0.5), about 9.5 dB.
		gain_db = 20.f * std::log10 (std::sqrt (u) / std::sqrt (t));
	}
	fg.values.push_back (gain_db);
	fg.label = "gain";
	fs[1].push_back (fg);

	Feature fc;
	fc.hasTimestamp = false;
	fc.hasDuration  = false;
	flattenMatrix (m_correlation, fc.values);
	fc.label = "corrmatrix";
	fs[2].push_back (fc);

	return fs;
}
