#pragma once

#include <string>
#include <vector>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

/* Collects what the message channels say while it lives. */
class MessageCatcher : public ZELT::Receiver
{
public:
	MessageCatcher()
	{
		listen_to(ZELT::error);
		listen_to(ZELT::warning);
		listen_to(ZELT::info);
	}
	~MessageCatcher() override { hangup(); }

	std::vector<std::string> errors, warnings, infos;

	bool said(const std::string& part) const
	{
		for (auto const* l : {&errors, &warnings, &infos}) {
			for (auto const& m : *l) {
				if (m.find(part) != std::string::npos) {
					return true;
				}
			}
		}
		return false;
	}

protected:
	void receive(ZELT::Transmitter::Channel c, const char* text) override
	{
		switch (c) {
			case ZELT::Transmitter::Error: errors.push_back(text); break;
			case ZELT::Transmitter::Warning: warnings.push_back(text); break;
			default: infos.push_back(text); break;
		}
	}
};

/* A folder of its own for a test, removed afterwards. */
class TempDir
{
public:
	TempDir() : _path(ZELT::make_temporary_directory("zelt-test")) {}
	~TempDir() { ZELT::remove_directory(_path); }
	const std::string& path() const { return _path; }
	std::string file(const std::string& name) const { return ZELT::build_path(_path, name); }

private:
	std::string _path;
};
