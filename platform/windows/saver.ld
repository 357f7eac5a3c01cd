/* Added to the linker's own layout for the screen saver (INSERT), so the file carries no section
   it does not need:
   - the call-frame tables (.eh_frame) are dropped: the program is built without exceptions and
     links no unwinder, so nothing ever reads them (the C runtime's start-up code registers them
     only with a libgcc DLL, which a static program never has);
   - the thread-local storage template and the C runtime's start-up and exit lists, 56 bytes in
     all, share one section instead of taking a 512-byte section each. Each list stays sorted by
     name, as the runtime's own markers ($A ... $Z) need. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
  .tls BLOCK(__section_alignment__) :
  {
    KEEP (*(.tls$AAA))
    KEEP (*(.tls))
    KEEP (*(.tls$))
    KEEP (*(SORT(.tls$*)))
    KEEP (*(.tls$ZZZ))
    KEEP (*(SORT(.CRT$*)))
  }
}
INSERT AFTER .data;
