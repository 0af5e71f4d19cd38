/* What a library-viewer plug-in (a shared object in the installation's debugger/ folder)
   exports, with C linkage, for the IDE to look up by name. */
#ifndef TW_LIBRARYVIEWER_PLUGIN_H
#define TW_LIBRARYVIEWER_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* IdBuffer: 2002 bytes, 1000 UTF-16 spaces and a zero character. The plug-in writes its
   library ID there as a zero-terminated UTF-8 string and returns non-zero. Required. */
typedef int (*InitLibraryPluginFunction)(char* IdBuffer);
/* Called before the IDE releases the plug-in. */
typedef void (*EndViewerFunction)(void);
/* Builds the view of one object from its data; the object, 0 when nothing can be shown. Required. */
typedef int (*DisplayObjectFunction)(unsigned long long WindowID, const void* data, int size);
/* Frees what DisplayObject made apart from its gadgets. Required. */
typedef int (*RemoveObjectFunction)(int Object);
/* The view's size; required unless SetObjectSize is exported. */
typedef int (*GetObjectWidthFunction)(int Object);
typedef int (*GetObjectHeightFunction)(int Object);
/* Lays the view out to the given size. */
typedef void (*SetObjectSizeFunction)(int Object, int width, int height);
/* The viewer window's gadget events it does not handle itself. */
typedef void (*ProcessEventsFunction)(int Object, int gadget, int eventType);

int InitLibraryPlugin(char* IdBuffer);
void EndViewer(void);
int DisplayObject(unsigned long long WindowID, const void* data, int size);
int RemoveObject(int Object);
int GetObjectWidth(int Object);
int GetObjectHeight(int Object);
void SetObjectSize(int Object, int width, int height);
void ProcessEvents(int Object, int gadget, int eventType);

#ifdef __cplusplus
}
#endif

#endif
