// The image manager over the IDE's form tabs: a form is known by its source's id.
#pragma once
#include "imagemanager.h"

namespace tw::ide {
class SourceFiles;
class FormDesigner;
}  // namespace tw::ide

namespace tw::form {

ImageManagerHost DesignerImageManagerHost(ide::SourceFiles& sources, ide::FormDesigner& designer);

}  // namespace tw::form
