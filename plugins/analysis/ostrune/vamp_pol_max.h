#pragma once

#include <vamp-sdk/Plugin.h>

#include "polarity_optimization.h"

/* Suggests a polarity for every input channel so that the sum of all channels
 * is as strong as possible, and reports the gain that brings and the gathered
 * channel correlation.
 *
 * A Vamp feature extractor: the host calls everything from one thread and
 * nothing of it is real-time. Parameters are set before initialise;
 * initialise takes the channel count and framing once (refusing no frames
 * per block or more than 512 channels), then process gathers every block
 * and returns nothing, and getRemainingFeatures, at the end, levels the
 * matrix, searches and returns the three outputs: "polarities" (+1 or -1 a
 * channel, mostly +1), "gain" (dB the suggested sum is stronger than the
 * plain sum; 0 for silence) and "corrmatrix" (flattenMatrix). reset starts a
 * new run with the same channels. */
class VampPolMax : public Vamp::Plugin
{
public:
	explicit VampPolMax (float inputSampleRate);
	~VampPolMax () override;

	unsigned int getVampApiVersion () const override { return 2; }
	std::string  getIdentifier () const override;
	std::string  getName () const override;
	std::string  getDescription () const override;
	std::string  getMaker () const override;
	std::string  getCopyright () const override;
	int          getPluginVersion () const override { return 2; }

	ParameterList getParameterDescriptors () const override;
	float         getParameter (std::string id) const override;
	void          setParameter (std::string id, float value) override;

	ProgramList getPrograms () const override { return ProgramList (); }
	std::string getCurrentProgram () const override { return std::string (); }
	void        selectProgram (std::string) override {}

	std::string getType () const override { return "Feature Extraction Plugin"; }

	/* Of each block only the first min(stepSize, blockSize) frames are
	 * gathered, so overlapping blocks count every frame once. Allocates. */
	bool initialise (size_t channels, size_t stepSize, size_t blockSize) override;
	/* Forgets the gathered run (and its non-finite samples); allocates. */
	void reset () override;

	InputDomain getInputDomain () const override { return TimeDomain; }
	size_t      getPreferredBlockSize () const override { return 0; }
	size_t      getPreferredStepSize () const override { return 0; }
	size_t      getMinChannelCount () const override { return 1; }
	size_t      getMaxChannelCount () const override { return 512; }

	OutputList getOutputDescriptors () const override;

	/* The time stamp is not read: the result is over the whole run. Returns
	 * no features, and none either before initialise (with a message). */
	FeatureSet process (const float* const* inputBuffers, Vamp::RealTime timestamp) override;
	/* Empty when the run held a NaN or infinite sample (with a message on
	 * stderr) or had no channels. The levelled matrix stays levelled. */
	FeatureSet getRemainingFeatures () override;

	/** The channel count above which the exhaustive search is never used. */
	static const size_t max_exhaustive_channels = 30;

private:
	/* frames gathered per block; 0 until initialise */
	size_t m_blockSize = 0;
	size_t m_channels  = 0;
	/* "norm_t": 0 none, 1 peak, 2 RMS; "algo_t": 0 fast, 1 full */
	int    m_normMode  = 0;
	int    m_algorithm = 0;
	/* input samples that were NaN or infinite since the run began: such a run has
	 * no answer, and says so instead of returning features that are not numbers */
	size_t m_nonFinite = 0;

	PolarityOptimization::CorrSimple m_correlation;
};
