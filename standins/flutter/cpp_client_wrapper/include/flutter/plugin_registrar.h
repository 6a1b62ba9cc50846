// What a plugin gets at registration: the registrar of the embedding and the
// engine's messenger behind it.
#ifndef FLUTTER_CPP_PLUGIN_REGISTRAR_H_
#define FLUTTER_CPP_PLUGIN_REGISTRAR_H_

#include <flutter_plugin_registrar.h>

#include <memory>

#include "binary_messenger.h"

namespace flutter {

class PluginRegistrar {
 public:
  explicit PluginRegistrar(FlutterDesktopPluginRegistrarRef core_registrar);
  virtual ~PluginRegistrar();

  PluginRegistrar(PluginRegistrar const&) = delete;
  PluginRegistrar& operator=(PluginRegistrar const&) = delete;

  BinaryMessenger* messenger() { return messenger_.get(); }
  FlutterDesktopPluginRegistrarRef registrar() { return registrar_; }

 private:
  FlutterDesktopPluginRegistrarRef registrar_;
  std::unique_ptr<BinaryMessenger> messenger_;
};

}  // namespace flutter

#endif  // FLUTTER_CPP_PLUGIN_REGISTRAR_H_
