Procedure One()
  Debug 1
EndProcedure
