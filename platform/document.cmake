# Opening a document through the desktop, and the modal show of a window.
target_sources(platform PRIVATE
    ModalShow.cpp
    ModalShow.h
    OpenDocument.cpp
    OpenDocument.h
)
