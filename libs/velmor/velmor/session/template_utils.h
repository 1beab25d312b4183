#pragma once

#include <string>
#include <vector>

namespace VELMOR {

struct TemplateInfo {
	std::string name;
	std::string path;
	std::string description;
	std::string modified_with;
};

/* Session templates (folders holding "<name>.template") and route templates
 * ("<name>.template" files, or folders with one). */
void find_session_templates (std::vector<TemplateInfo>& template_names, bool read_xml = false);
void find_route_templates (std::vector<TemplateInfo>& template_names);
std::string session_template_dir_to_file (std::string const&);

} /* namespace VELMOR */
