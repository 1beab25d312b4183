#pragma once

#include <vamp-sdk/Plugin.h>

#include "polarity_optimization.h"

/* Suggests a polarity for every input channel so that the sum of all channels
 * is as strong as possible, and reports the gain that brings and the gathered
 * channel correlation. */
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

	bool initialise (size_t channels, size_t stepSize, size_t blockSize) override;
	void reset () override;

	InputDomain getInputDomain () const override { return TimeDomain; }
	size_t      getPreferredBlockSize () const override { return 0; }
	size_t      getPreferredStepSize () const override { return 0; }
	size_t      getMinChannelCount () const override { return 1; }
	size_t      getMaxChannelCount () const override { return 512; }

	OutputList getOutputDescriptors () const override;

	FeatureSet process (const float* const* inputBuffers, Vamp::RealTime timestamp) override;
	FeatureSet getRemainingFeatures () override;

	/** The channel count above which the exhaustive search is never used. */
	static const size_t max_exhaustive_channels = 30;

private:
	size_t m_blockSize = 0;
	size_t m_channels  = 0;
	int    m_normMode  = 0;
	int    m_algorithm = 0;
	/* input samples that were NaN or infinite since the run began: such a run has
	 * no answer, and says so instead of returning features that are not numbers */
	size_t m_nonFinite = 0;

	PolarityOptimization::CorrSimple m_correlation;
};
